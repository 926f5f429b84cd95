#pragma once

#include <QDialog>

namespace velmaru {

// "ACMコーデックの変更": offers to switch between the two Fraunhofer IIS Layer-3 codec drivers. This
// system encodes MP3 with its own built-in encoder and has neither driver, so both switch buttons
// stay disabled and say why.
class TDialogACMMP3 : public QDialog {
    Q_OBJECT

public:
    explicit TDialogACMMP3(QWidget* parent = nullptr);
};

} // namespace velmaru
