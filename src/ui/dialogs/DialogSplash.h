#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace velmaru {

// The start-up splash; shown again, with its OK button, as the version window.
class TDialogSplash : public QDialog {
    Q_OBJECT

public:
    explicit TDialogSplash(QWidget* parent = nullptr);

    // The version window: same picture and text, plus an OK button to close it.
    void showOkButton();
    QString versionText() const;

private:
    QLabel* LabelVersion;
    QPushButton* OKBtn;
};

} // namespace velmaru
