#include "ui/widgets/PropertyList.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace velmaru {
namespace {

// Room between a caption and the value column.
constexpr int CaptionPadding = 16;

} // namespace

TPropertyList::TPropertyList(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void TPropertyList::addSection(const QString& caption) {
    FSection = new QTreeWidgetItem(this, QStringList{caption});
    FSection->setFlags(Qt::ItemIsEnabled);
    FSection->setFirstColumnSpanned(true);
    FSection->setBackground(0, palette().button());
    FSection->setExpanded(true);
    fitToFont();
}

QTreeWidgetItem* TPropertyList::addRow(const QString& name, const QString& caption, QWidget* editorWidget) {
    auto* row = FSection ? new QTreeWidgetItem(FSection, QStringList{caption})
                         : new QTreeWidgetItem(this, QStringList{caption});
    row->setFlags(Qt::ItemIsEnabled);
    row->setData(0, Qt::UserRole, name);
    setItemWidget(row, 1, editorWidget);
    fitToFont();
    return row;
}

void TPropertyList::addTextItem(const QString& name, const QString& caption, bool withEllipsis) {
    Item item;
    item.line = new QLineEdit;
    item.line->setObjectName(name);
    item.line->setFrame(false);
    QWidget* editorWidget = item.line;
    if (withEllipsis) {
        editorWidget = new QWidget;
        auto* layout = new QHBoxLayout(editorWidget);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        item.ellipsis = new QToolButton;
        item.ellipsis->setObjectName(name + QStringLiteral("Ellipsis"));
        item.ellipsis->setText(QStringLiteral("..."));
        layout->addWidget(item.line, 1);
        layout->addWidget(item.ellipsis);
        connect(item.ellipsis, &QToolButton::clicked, this, [this, name] { Q_EMIT ellipsisClicked(name); });
    }
    connect(item.line, &QLineEdit::textChanged, this,
            [this, name](const QString& text) { Q_EMIT valueChanged(name, text); });
    item.row = addRow(name, caption, editorWidget);
    FItems.insert(name, item);
}

void TPropertyList::addChoiceItem(const QString& name, const QString& caption, const QStringList& choices) {
    Item item;
    item.choice = new QComboBox;
    item.choice->setObjectName(name);
    item.choice->setFrame(false);
    item.choice->addItems(choices);
    connect(item.choice, &QComboBox::currentTextChanged, this,
            [this, name](const QString& text) { Q_EMIT valueChanged(name, text); });
    item.row = addRow(name, caption, item.choice);
    FItems.insert(name, item);
}

const TPropertyList::Item* TPropertyList::find(QStringView name) const {
    const auto it = FItems.constFind(name.toString());
    return it == FItems.cend() ? nullptr : &it.value();
}

bool TPropertyList::hasItem(QStringView name) const {
    return find(name) != nullptr;
}

QString TPropertyList::value(QStringView name) const {
    const Item* item = find(name);
    if (!item)
        return {};
    return item->line ? item->line->text() : item->choice->currentText();
}

void TPropertyList::setValue(QStringView name, const QString& value) {
    const Item* item = find(name);
    if (!item)
        return;
    if (item->line) {
        item->line->setText(value);
        // Long values show their beginning, as they would before any editing.
        item->line->setCursorPosition(0);
    } else {
        // A stored choice matches whatever its letter case ("utf-8" is "UTF-8").
        item->choice->setCurrentIndex(item->choice->findText(value, Qt::MatchFixedString));
    }
}

void TPropertyList::showFirstRow() {
    QTreeWidgetItem* first = topLevelItem(0);
    // Below a section heading, the first row is the heading's first item.
    if (first && first->childCount() > 0)
        first = first->child(0);
    if (first)
        setCurrentItem(first);
    scrollToTop();
}

bool TPropertyList::isReadOnly(QStringView name) const {
    const Item* item = find(name);
    return item && item->readOnly;
}

void TPropertyList::setReadOnly(QStringView name, bool readOnly) {
    const auto it = FItems.find(name.toString());
    if (it == FItems.end())
        return;
    it->readOnly = readOnly;
    applyState(*it);
}

bool TPropertyList::isItemEnabled(QStringView name) const {
    const Item* item = find(name);
    return item && item->enabled;
}

void TPropertyList::setItemEnabled(QStringView name, bool enabled) {
    const auto it = FItems.find(name.toString());
    if (it == FItems.end())
        return;
    it->enabled = enabled;
    applyState(*it);
}

void TPropertyList::applyState(Item& item) {
    item.row->setDisabled(!item.enabled);
    if (item.line) {
        item.line->setReadOnly(item.readOnly);
        item.line->setEnabled(item.enabled);
    }
    if (item.ellipsis)
        item.ellipsis->setEnabled(item.enabled && !item.readOnly);
    // A drop-down has no read-only look of its own.
    if (item.choice)
        item.choice->setEnabled(item.enabled && !item.readOnly);
}

QWidget* TPropertyList::editor(QStringView name) const {
    const Item* item = find(name);
    if (!item)
        return nullptr;
    return item->line ? static_cast<QWidget*>(item->line) : item->choice;
}

QToolButton* TPropertyList::ellipsisButton(QStringView name) const {
    const Item* item = find(name);
    return item ? item->ellipsis : nullptr;
}

void TPropertyList::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToFont();
}

// Section captions are bold in the list's own font, and the caption column fits the widest caption.
void TPropertyList::fitToFont() {
    QFont bold = font();
    bold.setBold(true);
    int captionWidth = 0;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = topLevelItem(i);
        if (top->isFirstColumnSpanned())
            top->setFont(0, bold);
        else
            captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(top->text(0)));
        for (int j = 0; j < top->childCount(); ++j)
            captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(top->child(j)->text(0)));
    }
    setColumnWidth(0, captionWidth + CaptionPadding);
}

} // namespace velmaru
