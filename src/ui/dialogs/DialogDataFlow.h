#pragma once

#include <QDialog>

namespace velmaru {

// Shows how the audio travels from the four sources through the mixer and the encoders to the server,
// so users can see where each setting acts.
class TDialogDataFlow : public QDialog {
    Q_OBJECT

public:
    explicit TDialogDataFlow(QWidget* parent = nullptr);
};

} // namespace velmaru
