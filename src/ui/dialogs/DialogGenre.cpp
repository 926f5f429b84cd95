#include "ui/dialogs/DialogGenre.h"

#include "core/GenreList.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace velmaru {
namespace {

// Every genre sits in a panel of this width; the panels flow left to right, then wrap.
constexpr int PanelWidth = 100;
constexpr int PanelsPerRowAtStart = 5;
constexpr int VisibleRowsAtMost = 8;

// Lays out equally sized panels in rows as wide as the space allows.
class PanelFlowLayout : public QLayout {
public:
    using QLayout::QLayout;

    void addItem(QLayoutItem* item) override { FItems.emplace_back(item); }
    int count() const override { return static_cast<int>(FItems.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? FItems[static_cast<std::size_t>(index)].get() : nullptr;
    }
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = FItems[static_cast<std::size_t>(index)].release();
        FItems.erase(FItems.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return rowsFor(width) * rowHeight(); }
    QSize minimumSize() const override { return {PanelWidth, rowHeight()}; }
    QSize sizeHint() const override {
        const int width = PanelWidth * PanelsPerRowAtStart;
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const int columns = columnsFor(rect.width());
        for (int i = 0; i < count(); ++i)
            FItems[static_cast<std::size_t>(i)]->setGeometry(QRect(rect.x() + (i % columns) * PanelWidth,
                                                                   rect.y() + (i / columns) * rowHeight(),
                                                                   PanelWidth, rowHeight()));
    }

private:
    static int columnsFor(int width) { return std::max(1, width / PanelWidth); }
    int rowsFor(int width) const { return (count() + columnsFor(width) - 1) / columnsFor(width); }
    int rowHeight() const {
        int height = 0;
        for (const auto& item : FItems)
            height = std::max(height, item->sizeHint().height());
        return height;
    }

    std::vector<std::unique_ptr<QLayoutItem>> FItems;
};

} // namespace

TDialogGenre::TDialogGenre(const QString& genreFile, QWidget* parent)
    : QDialog(parent), FGenres(readGenreList(genreFile)) {
    setObjectName(QStringLiteral("DialogGenre"));
    setWindowTitle(QStringLiteral("ジャンル"));

    auto* flowPanel = new QWidget;
    flowPanel->setObjectName(QStringLiteral("FlowPanel1"));
    auto* flow = new PanelFlowLayout(flowPanel);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString& genre : FGenres) {
        auto* panel = new QWidget(flowPanel);
        panel->setFixedWidth(PanelWidth);
        auto* panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(4, 2, 4, 2);
        // "&" would otherwise turn into a keyboard accelerator ("R&B").
        auto* check = new QCheckBox(QString(genre).replace(QLatin1Char('&'), QStringLiteral("&&")), panel);
        check->setToolTip(genre);
        panelLayout->addWidget(check);
        flow->addWidget(panel);
        FChecks.append(check);
    }

    auto* scroll = new QScrollArea(this);
    scroll->setWidget(flowPanel);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int rows =
        std::clamp(static_cast<int>((FChecks.size() + PanelsPerRowAtStart - 1) / PanelsPerRowAtStart), 1,
                   VisibleRowsAtMost);
    const int rowHeight = FChecks.isEmpty() ? 0 : FChecks.first()->parentWidget()->sizeHint().height();
    scroll->setMinimumSize(PanelWidth * PanelsPerRowAtStart +
                               scroll->verticalScrollBar()->sizeHint().width() + 2 * scroll->frameWidth(),
                           rows * rowHeight + 2 * scroll->frameWidth());

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
}

QString TDialogGenre::selectedGenres() const {
    QStringList checked;
    for (qsizetype i = 0; i < FChecks.size(); ++i) {
        if (FChecks.at(i)->isChecked())
            checked.append(FGenres.at(i));
    }
    return checked.join(QStringLiteral("、"));
}

} // namespace velmaru
