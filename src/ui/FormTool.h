#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/FormPanel.h"
#include "ui/PageForm.h"

class QCheckBox;
class QSlider;

namespace velmaru {

struct MixerControls;
struct Settings;

// The tool page: the live input's gate, limiter and DC-stop switch, which the relay loop applies.
class TFormTool : public TPageForm {
    Q_OBJECT

public:
    explicit TFormTool(MixerControls& controls, QWidget* parent = nullptr);

    // Shows the gate and limiter keys of `settings`; collect() writes them back.
    void apply(const Settings& settings);
    void collect(Settings& settings) const;

private:
    // "ライブインレベル調整"; thresholds in tenths of a dB below full scale, 0 dB at the top.
    QCheckBox* CheckGate = nullptr;
    QSlider* TrackGate = nullptr;
    QCheckBox* CheckLimitter = nullptr;
    QSlider* TrackLimitter = nullptr;
};

} // namespace velmaru
