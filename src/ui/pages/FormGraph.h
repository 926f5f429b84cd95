#pragma once

// PageForm.h needs the panel class complete for its inline accessors.
#include "ui/pages/FormPanel.h"
#include "ui/pages/PageForm.h"

#include <QString>

#include <atomic>

class QCheckBox;

namespace velmaru {

class GridPlot;
struct ScopeFrame;

// Spectrum axis text for a value in log10 Hz: "100" below 1 kHz, "1k", "10k" from there up.
QString spectrumAxisLabel(double log10Hz);

// The scope page: waveform, spectrum and Lissajous figure of the sound going out. The meter thread
// prepares ScopeFrames (with spectra when spectrumWanted()); the main thread hands them to drawFrame.
class TFormGraph : public TPageForm {
    Q_OBJECT

public:
    explicit TFormGraph(QWidget* parent = nullptr);

    // Safe from any thread: the meter thread asks it before computing spectra.
    bool spectrumWanted() const { return FSpectrumWanted.load(std::memory_order_relaxed); }

    // Shows the frame on each plot whose check box is on.
    void drawFrame(const ScopeFrame& frame);

private:
    void buildControls();

    // Design names in quotes; they stay the object names.
    GridPlot* WavePlot = nullptr;      // "PaintBoxGrid1"
    GridPlot* SpectrumPlot = nullptr;  // "PaintBoxGrid2"
    GridPlot* LissajousPlot = nullptr; // "PaintBoxGrid3"
    QCheckBox* CheckWave = nullptr;
    QCheckBox* CheckSpectram = nullptr;
    QCheckBox* CheckLisa = nullptr;
    // Mirrors CheckSpectram, since the meter thread must not touch widgets.
    std::atomic<bool> FSpectrumWanted{true};
};

} // namespace velmaru
