#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace velmaru {

// The error window: shows the text of the last error that reached the application error handler.
class TDialogException : public QDialog {
    Q_OBJECT

public:
    explicit TDialogException(QWidget* parent = nullptr);

    // Puts the text in the field and shows the window if it is not showing yet.
    void showError(const QString& text);
    QString errorText() const;

private:
    QPlainTextEdit* EditMessage;
};

} // namespace velmaru
