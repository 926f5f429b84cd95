#pragma once

#include <optional>
#include <string>

// Where the receiver's socket lives; plain C++, shared by the program and velmaru-ctl.
namespace velmaru::receiver {

inline constexpr const char* kSocketName = "velmaru-receiver";

enum class FolderUse {
    Create,  // the program: makes the fallback folder when it is missing
    Existing // a client: never creates anything
};

// The folder for the socket: $XDG_RUNTIME_DIR when it is set to an absolute path of a real folder
// (not a symbolic link) that this user owns and nobody else may enter; otherwise /tmp/velmaru-<uid>,
// made with mode 0700 and used only when it passes the same checks, so that another user who made it
// first cannot catch our commands or hand us a socket of theirs. None, with the reason in `whyNot`,
// when no such folder exists or can be made.
std::optional<std::string> receiverFolder(FolderUse use, std::string& whyNot);

// The socket's full path in that folder.
std::optional<std::string> receiverSocketPath(FolderUse use, std::string& whyNot);

// Whether `path` is a real folder of this user's that only this user may enter; the reason otherwise.
bool isPrivateFolder(const std::string& path, std::string& whyNot);

} // namespace velmaru::receiver
