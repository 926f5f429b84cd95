#pragma once

// A broadcast session as the main window builds it, for tests that broadcast for real: a program
// folder of the test's own (the shipped message catalogue, a link to the built encoders), the
// session reading `inputs`, and a runtime that captures the sound server's default source (a rig's
// tone).
#include "audio/AudioRuntime.h"
#include "core/ProgramFolder.h"
#include "session/BroadcastSession.h"
#include "support/ScopedServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace velmaru::test {

struct SessionHarness {
    // From a fixture's SetUp, which then checks HasFatalFailure(). `prompt` answers the session.
    void build(BroadcastSession::Prompt prompt) {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(QFile::link(QStringLiteral(VELMARU_PROGRAM_DIR "/encoder"),
                                folder.filePath(QStringLiteral("encoder"))));
        ProgramFolder::setPath(folder.path());
        runtime = std::make_unique<AudioRuntime>();
        session = std::make_unique<BroadcastSession>(*runtime, folder.path());
        session->setInputs([this] { return inputs; });
        session->setPrompt(std::move(prompt));
        ASSERT_TRUE(runtime->switchCapture(0)); // the server's default source
    }

    QTemporaryDir folder;
    ShippedCatalogue catalogue;
    std::unique_ptr<AudioRuntime> runtime;
    // The session feeds the runtime: it goes first.
    std::unique_ptr<BroadcastSession> session;
    BroadcastInputs inputs;
};

} // namespace velmaru::test
