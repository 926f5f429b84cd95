#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QCheckBox;

namespace velmaru {

// Picks genres from the lines of "Genre.ini": one check box per line, all unchecked at first. Made
// afresh for each use, so the file is read anew every time.
class TDialogGenre : public QDialog {
    Q_OBJECT

public:
    explicit TDialogGenre(const QString& genreFile, QWidget* parent = nullptr);

    QList<QCheckBox*> checkBoxes() const { return FChecks; }
    // The checked genres in dialog order joined by "、"; empty when none is checked.
    QString selectedGenres() const;

private:
    QStringList FGenres;
    QList<QCheckBox*> FChecks;
};

} // namespace velmaru
