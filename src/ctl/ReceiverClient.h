#pragma once

#include "services/control/ReceiverProtocol.h"
#include "services/control/UniqueFd.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace velmaru::ctl {

// What went wrong talking to the program; its text is for the user.
class ClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A connection to the running program's receiver (see ReceiverProtocol.h). Every wait is bounded by
// kAnswerTimeout except the wait for a track's end, which is bounded by the caller's timeout if any.
class ReceiverClient {
public:
    static constexpr std::chrono::milliseconds kAnswerTimeout{10000};

    // Connects to the receiver of this user's running program and checks that it runs as this user.
    // Throws ClientError when there is none.
    ReceiverClient();

    // Sends one command and returns its answer; notifications that come first are passed over.
    std::int64_t call(receiver::Command command, std::string_view data = {});
    // Waits for the track-end notification: true when it came, false when `timeout` passed first.
    // Throws when the program closes the connection meanwhile.
    bool waitForTrackEnd(std::optional<std::chrono::milliseconds> timeout);

private:
    struct Frame {
        receiver::FrameHeader header;
        std::string data;
    };

    void sendAll(const void* bytes, std::size_t size);
    // None when `deadline` passed before a whole frame came.
    std::optional<Frame> readFrame(std::optional<std::chrono::steady_clock::time_point> deadline);
    // False when the deadline passed first.
    bool readExactly(char* into, std::size_t size,
                     std::optional<std::chrono::steady_clock::time_point> deadline);

    std::string FSocketPath;
    UniqueFd FSocket;
};

} // namespace velmaru::ctl
