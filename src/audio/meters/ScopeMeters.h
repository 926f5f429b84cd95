#pragma once

#include "audio/meters/MeterThread.h"
#include "audio/meters/ScopeFrame.h"

#include <functional>
#include <memory>

namespace velmaru {

// What a window shows of the meter cycles. Both calls run on the main thread.
struct MeterView {
    struct Wanted {
        bool scope = false;    // the scope page is on screen
        bool spectrum = false; // ... and shows spectra
    };
    std::function<Wanted()> wanted;
    // A full cycle's readings; `scope` is the analysed frame when the scope was wanted, else null.
    std::function<void(const TMeterThread::Cycle& cycle, const ScopeFrame* scope)> show;
};

// The meter cycles' work apart from any window: the scope's frame is filled and analysed on the
// meter thread, and the window is only handed what to draw.
class ScopeMeters {
public:
    using TakeFrames = std::function<bool(MeterFrames& frames)>;

    // `take` fills a window from the meter queue (main thread) and says whether it is full.
    TMeterThread::Hooks hooks(MeterView view, TakeFrames take);

private:
    // Written by the meter thread while it analyses, read by the main thread while it shows: the
    // two never overlap, as the meter thread waits for the showing.
    ScopeFrame FFrame;
    // Made when spectra are first wanted: its transforms' buffers are most of the meters' memory.
    std::unique_ptr<ScopeAnalyser> FAnalyser;
};

} // namespace velmaru
