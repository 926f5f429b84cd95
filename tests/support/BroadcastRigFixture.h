#pragma once

// A test suite that broadcasts for real: one private PulseAudio daemon and one private Icecast 2
// shared among its tests.
#include "rig/IcecastRig.h"
#include "support/PulseRigFixture.h"

#include <memory>

namespace velmaru::test {

// Every test is skipped where pulseaudio or icecast2 is not installed, and fails when either would
// not start. A suite that sets up more in SetUp calls this one first and returns when it skipped or
// failed.
class BroadcastRigFixture : public PulseRigFixture {
protected:
    static void SetUpTestSuite() {
        PulseRigFixture::SetUpTestSuite();
        if (IcecastRig::available() && !kRigBreaksThreadSanitizer)
            icecast = std::make_unique<IcecastRig>();
    }
    static void TearDownTestSuite() {
        icecast.reset();
        PulseRigFixture::TearDownTestSuite();
    }

    void SetUp() override {
        PulseRigFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!icecast)
            GTEST_SKIP() << "icecast2 is not installed";
        ASSERT_TRUE(icecast->ready()) << icecast->log().toStdString();
    }

    static inline std::unique_ptr<IcecastRig> icecast;
};

} // namespace velmaru::test
