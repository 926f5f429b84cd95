#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

class QCheckBox;
class QGroupBox;
class QSlider;
class QToolButton;

namespace velmaru {

struct MixerControls;

// The tool page: the live input's gate, limiter and DC-stop switch, which the relay loop applies.
class TFormTool : public TPageForm {
    Q_OBJECT

public:
    explicit TFormTool(MixerControls& controls, QWidget* parent = nullptr);

    // "ライブインレベル調整"; thresholds in tenths of a dB below full scale, 0 dB at the top.
    QGroupBox* GroupLevel = nullptr;
    QCheckBox* CheckGate = nullptr;
    QSlider* TrackGate = nullptr;
    QCheckBox* CheckLimitter = nullptr;
    QSlider* TrackLimitter = nullptr;

    // "ライブイン DCストップフィルタ"
    QGroupBox* GroupSubsonic = nullptr;
    QToolButton* SpeedSubsonic = nullptr;
};

} // namespace velmaru
