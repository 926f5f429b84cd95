#include "ctl/CtlCommands.h"

#include "ctl/ReceiverClient.h"

#include <array>
#include <bit>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmaru::ctl {
namespace {

using receiver::Command;

enum class Argument { None, Path, Integer, Text };
enum class Output { Nothing, Integer, Seconds, YesNo };

struct CtlCommand {
    std::string_view name;
    Command command;
    Argument argument;
    Output output;
    std::string_view help;
};

// A name may appear twice, once without and once with an argument (volume).
constexpr std::array kCommands{
    CtlCommand{"open", Command::OpenFile, Argument::Path, Output::Nothing, "open FILE as the current track"},
    CtlCommand{"play", Command::Play, Argument::None, Output::Nothing, "play the current track"},
    CtlCommand{"stop", Command::Stop, Argument::None, Output::Nothing, "stop and forget the current track"},
    CtlCommand{"rewind", Command::Rewind, Argument::None, Output::Nothing, "back to the beginning, stopped"},
    CtlCommand{"pos", Command::GetPosition, Argument::None, Output::Integer, "print the position in bytes"},
    CtlCommand{"seek", Command::SetPosition, Argument::Integer, Output::Nothing, "seek N: go to byte N"},
    CtlCommand{"len", Command::GetMax, Argument::None, Output::Integer, "print the track's length in bytes"},
    CtlCommand{"seconds", Command::Bytes2Second, Argument::Integer, Output::Seconds,
               "seconds N: print how long N bytes of the track play"},
    CtlCommand{"volume", Command::GetVolume, Argument::None, Output::Integer,
               "print the player's preamp in dB"},
    CtlCommand{"volume", Command::SetVolume, Argument::Integer, Output::Nothing, "volume DB: set the preamp"},
    CtlCommand{"playing", Command::IsPlaying, Argument::None, Output::YesNo, "print yes or no"},
    CtlCommand{"tags", Command::ReadTagRecord, Argument::Path, Output::Integer,
               "tags FILE: print the file's length in whole seconds (0: unreadable)"},
    CtlCommand{"notice", Command::NowPlayingNotice, Argument::Text, Output::Nothing,
               "notice TEXT: a media player's now-playing notice for the title"},
};

constexpr std::string_view kWaitEnd = "wait-end";

int usage(std::ostream& err) {
    err << "usage: velmaru-ctl COMMAND [ARGUMENT]\n"
           "Steers the internal player of the running VelMaru of this user.\n\n";
    for (const CtlCommand& command : kCommands)
        err << "  " << command.name << (command.argument == Argument::None ? "" : " ...") << "\t"
            << command.help << "\n";
    err << "  wait-end [SECONDS]\twait until the current track has played to its end\n\n"
           "Exit status: 0 done, 1 VelMaru not running or a bad answer, 2 wrong usage, 3 wait-end timed "
           "out.\n";
    return kUsage;
}

std::optional<std::int32_t> parseInteger(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The argument as the receiver takes it; none when it does not parse.
std::optional<std::string> encodeArgument(Argument kind, std::string_view text) {
    switch (kind) {
    case Argument::None:
        return std::string();
    case Argument::Path:
        // The program cannot know this shell's folder.
        return std::filesystem::absolute(std::filesystem::path(text)).string();
    case Argument::Text:
        return std::string(text);
    case Argument::Integer: {
        const std::optional<std::int32_t> value = parseInteger(text);
        if (!value)
            return std::nullopt;
        std::string bytes(4, '\0');
        receiver::putU32(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(*value));
        return bytes;
    }
    }
    return std::nullopt;
}

void printResult(Output output, std::int64_t result, std::ostream& out) {
    switch (output) {
    case Output::Nothing:
        break;
    case Output::Integer:
        out << result << "\n";
        break;
    case Output::Seconds: {
        std::array<char, 64> text{};
        const auto end =
            std::to_chars(text.data(), text.data() + text.size(), std::bit_cast<double>(result)).ptr;
        out << std::string_view(text.data(), static_cast<std::size_t>(end - text.data())) << "\n";
        break;
    }
    case Output::YesNo:
        out << (result != 0 ? "yes" : "no") << "\n";
        break;
    }
}

int waitForEnd(std::span<const char* const> arguments, std::ostream& err) {
    std::optional<std::chrono::milliseconds> timeout;
    if (arguments.size() > 2)
        return usage(err);
    if (arguments.size() == 2) {
        const std::optional<std::int32_t> seconds = parseInteger(arguments[1]);
        if (!seconds || *seconds < 0)
            return usage(err);
        timeout = std::chrono::seconds(*seconds);
    }
    ReceiverClient client;
    std::string on(4, '\0');
    on[0] = 1;
    client.call(Command::TrackEndListener, on);
    if (client.waitForTrackEnd(timeout))
        return kSuccess;
    // Only a wait with a time limit ends without the notification.
    err << "velmaru-ctl: the track did not end within " << arguments[1] << " s\n";
    return kTimedOut;
}

} // namespace

int runCtl(std::span<const char* const> arguments, std::ostream& out, std::ostream& err) {
    if (arguments.empty())
        return usage(err);
    const std::string_view name = arguments[0];
    try {
        if (name == kWaitEnd)
            return waitForEnd(arguments, err);
        const bool hasArgument = arguments.size() == 2;
        for (const CtlCommand& command : kCommands) {
            if (command.name != name || (command.argument != Argument::None) != hasArgument)
                continue;
            if (arguments.size() > 2)
                break;
            const std::optional<std::string> data =
                encodeArgument(command.argument, hasArgument ? arguments[1] : std::string_view());
            if (!data)
                break;
            ReceiverClient client;
            printResult(command.output, client.call(command.command, *data), out);
            return kSuccess;
        }
    } catch (const std::exception& error) {
        err << "velmaru-ctl: " << error.what() << "\n";
        return kNoProgram;
    }
    return usage(err);
}

} // namespace velmaru::ctl
