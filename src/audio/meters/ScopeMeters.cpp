#include "audio/meters/ScopeMeters.h"

namespace velmaru {

TMeterThread::Hooks ScopeMeters::hooks(MeterView view, TakeFrames take) {
    TMeterThread::Hooks hooks;
    hooks.take = [wanted = std::move(view.wanted), take = std::move(take)](TMeterThread::Cycle& cycle) {
        const MeterView::Wanted now = wanted ? wanted() : MeterView::Wanted{};
        cycle.scopeVisible = now.scope;
        cycle.spectrumWanted = now.scope && now.spectrum;
        cycle.full = take(cycle.frames);
    };
    hooks.analyse = [this](const TMeterThread::Cycle& cycle) {
        if (!cycle.scopeVisible)
            return;
        FFrame.samples = cycle.frames;
        FFrame.hasSpectra = false;
        if (!cycle.spectrumWanted)
            return;
        if (!FAnalyser)
            FAnalyser = std::make_unique<ScopeAnalyser>();
        FAnalyser->analyse(FFrame);
    };
    hooks.show = [this, show = std::move(view.show)](const TMeterThread::Cycle& cycle) {
        if (show)
            show(cycle, cycle.scopeVisible ? &FFrame : nullptr);
    };
    return hooks;
}

} // namespace velmaru
