#pragma once

#include <QHash>
#include <QList>
#include <QScrollArea>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace velmaru {

// A two-column property list: section headings, then one row per item with its caption on the left
// and an editor for its value on the right, scrolled when they do not fit. Items are found by name; a
// text item may carry a "..." button that asks the owner to pick a value, a choice item offers a
// fixed list. Each caption is its editor's label, which names the editor for assistive tools; the
// list goes by its first section's caption.
class TPropertyList : public QScrollArea {
    Q_OBJECT

public:
    explicit TPropertyList(QWidget* parent = nullptr);

    // Items go into the section added last.
    void addSection(const QString& caption);
    void addTextItem(const QString& name, const QString& caption, bool withEllipsis = false);
    void addChoiceItem(const QString& name, const QString& caption, const QStringList& choices);

    bool hasItem(QStringView name) const;
    QString value(QStringView name) const;
    // A choice item given a text outside its list shows no choice and reads back as empty.
    void setValue(QStringView name, const QString& value);

    // Read-only values can still be seen and selected, but not changed.
    bool isReadOnly(QStringView name) const;
    void setReadOnly(QStringView name, bool readOnly);
    bool isItemEnabled(QStringView name) const;
    void setItemEnabled(QStringView name, bool enabled);
    // Scrolls back to the first row.
    void showFirstRow();

    // The value's editor (QLineEdit or QComboBox) and the "..." button, for keyboard focus and tests.
    QWidget* editor(QStringView name) const;
    QToolButton* ellipsisButton(QStringView name) const;

Q_SIGNALS:
    // Whenever a value changes, by the user or by setValue.
    void valueChanged(const QString& name, const QString& value);
    void ellipsisClicked(const QString& name);

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Item {
        QLabel* caption = nullptr;
        QLineEdit* line = nullptr;
        QComboBox* choice = nullptr;
        QToolButton* ellipsis = nullptr;
        bool readOnly = false;
        bool enabled = true;
    };

    // Puts the caption and the editor (with the button, if any, beside it) on a new row.
    QLabel* addRow(const QString& caption, QWidget* editorWidget, QToolButton* ellipsis = nullptr);
    const Item* find(QStringView name) const;
    void applyState(Item& item);
    void boldenSections();

    QWidget* FRowsPanel = nullptr;
    QGridLayout* FRows = nullptr;
    QList<QLabel*> FSections;
    QHash<QString, Item> FItems;
};

} // namespace velmaru
