#pragma once

// A test suite that shares one private PulseAudio daemon among its tests.
#include "rig/PulseRig.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmaru::test {

// The rig starts its daemon and pactl with QProcess, which clones the child process. GCC 12's
// ThreadSanitizer intercepts that clone and leaves the test process unable to see any later
// synchronisation: each lock taken afterwards would be reported as a race. Under it, the suite skips.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kRigBreaksThreadSanitizer = true;
#else
inline constexpr bool kRigBreaksThreadSanitizer = false;
#endif

// Starts the rig before the suite's first test and stops it after its last. Every test of the suite
// is skipped where pulseaudio is not installed, and fails when the daemon would not start.
// A suite that sets up more in SetUp calls this one first and returns when it skipped or failed.
class PulseRigFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (PulseRig::available() && !kRigBreaksThreadSanitizer)
            rig = std::make_unique<PulseRig>();
    }
    static void TearDownTestSuite() { rig.reset(); }

    void SetUp() override {
        if (kRigBreaksThreadSanitizer)
            GTEST_SKIP() << "the rig's child processes blind ThreadSanitizer";
        if (!rig)
            GTEST_SKIP() << "pulseaudio is not installed";
        ASSERT_TRUE(rig->ready()) << rig->log().toStdString();
    }

    static inline std::unique_ptr<PulseRig> rig;
};

} // namespace velmaru::test
