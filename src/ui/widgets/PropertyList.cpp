#include "ui/widgets/PropertyList.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

namespace velmaru {
namespace {

// Room around a caption, the value column starting after the widest one.
constexpr int CaptionIndent = 4;
constexpr int CaptionPadding = 12;
constexpr int CaptionColumn = 0;
constexpr int EditorColumn = 1;
constexpr int EllipsisColumn = 2;
constexpr int ColumnCount = 3;

} // namespace

TPropertyList::TPropertyList(QWidget* parent) : QScrollArea(parent) {
    FRowsPanel = new QWidget;
    FRowsPanel->setBackgroundRole(QPalette::Base);
    FRowsPanel->setAutoFillBackground(true);
    FRows = new QGridLayout(FRowsPanel);
    FRows->setContentsMargins(0, 0, 0, 0);
    FRows->setSpacing(0);
    FRows->setColumnStretch(EditorColumn, 1);
    // The rows keep their height at the top; the space below them stays empty.
    FRows->setAlignment(Qt::AlignTop);
    setWidget(FRowsPanel);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void TPropertyList::addSection(const QString& caption) {
    if (accessibleName().isEmpty())
        setAccessibleName(caption);
    auto* heading = new QLabel(caption, FRowsPanel);
    heading->setBackgroundRole(QPalette::Button);
    heading->setAutoFillBackground(true);
    heading->setContentsMargins(CaptionIndent, 1, CaptionIndent, 1);
    FRows->addWidget(heading, FRows->rowCount(), CaptionColumn, 1, ColumnCount);
    FSections.append(heading);
    boldenSections();
}

QLabel* TPropertyList::addRow(const QString& caption, QWidget* editorWidget, QToolButton* ellipsis) {
    const int row = FRows->rowCount();
    auto* label = new QLabel(caption, FRowsPanel);
    label->setContentsMargins(CaptionIndent, 0, CaptionPadding, 0);
    label->setBuddy(editorWidget);
    FRows->addWidget(label, row, CaptionColumn);
    if (ellipsis) {
        FRows->addWidget(editorWidget, row, EditorColumn);
        FRows->addWidget(ellipsis, row, EllipsisColumn);
    } else {
        FRows->addWidget(editorWidget, row, EditorColumn, 1, ColumnCount - EditorColumn);
    }
    return label;
}

void TPropertyList::addTextItem(const QString& name, const QString& caption, bool withEllipsis) {
    Item item;
    item.line = new QLineEdit(FRowsPanel);
    item.line->setObjectName(name);
    item.line->setFrame(false);
    if (withEllipsis) {
        item.ellipsis = new QToolButton(FRowsPanel);
        item.ellipsis->setObjectName(name + QStringLiteral("Ellipsis"));
        item.ellipsis->setText(QStringLiteral("..."));
        connect(item.ellipsis, &QToolButton::clicked, this, [this, name] { Q_EMIT ellipsisClicked(name); });
    }
    connect(item.line, &QLineEdit::textChanged, this,
            [this, name](const QString& text) { Q_EMIT valueChanged(name, text); });
    item.caption = addRow(caption, item.line, item.ellipsis);
    FItems.insert(name, item);
}

void TPropertyList::addChoiceItem(const QString& name, const QString& caption, const QStringList& choices) {
    Item item;
    item.choice = new QComboBox(FRowsPanel);
    item.choice->setObjectName(name);
    item.choice->setFrame(false);
    item.choice->addItems(choices);
    connect(item.choice, &QComboBox::currentTextChanged, this,
            [this, name](const QString& text) { Q_EMIT valueChanged(name, text); });
    item.caption = addRow(caption, item.choice);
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
    verticalScrollBar()->setValue(verticalScrollBar()->minimum());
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
    item.caption->setEnabled(item.enabled);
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
    QScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        boldenSections();
}

// Section headings are bold in the list's own font.
void TPropertyList::boldenSections() {
    QFont bold = font();
    bold.setBold(true);
    for (QLabel* heading : FSections)
        heading->setFont(bold);
}

} // namespace velmaru
