/*
 * Picks the folder for the receiver socket, preferring XDG_RUNTIME_DIR and falling back to a
 * per-user folder under /tmp, and accepts either one only after isPrivateFolder's checks.
 */
#include "services/control/ReceiverFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmaru::receiver {

bool isPrivateFolder(const std::string& path, std::string& whyNot) {
    struct stat status {};
    // lstat does not follow a link, so a symbolic link to a private folder is itself refused.
    if (::lstat(path.c_str(), &status) != 0) {
        whyNot = path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(status.st_mode)) {
        whyNot = path + " is a symbolic link";
        return false;
    }
    if (!S_ISDIR(status.st_mode)) {
        whyNot = path + " is not a folder";
        return false;
    }
    if (status.st_uid != ::geteuid()) {
        whyNot = path + " belongs to another user";
        return false;
    }
    // Any group or other permission bit refuses the folder, for example 0750 or 0701.
    if ((status.st_mode & 077) != 0) {
        whyNot = path + " may be entered by other users";
        return false;
    }
    return true;
}

std::optional<std::string> receiverFolder(FolderUse use, std::string& whyNot) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The reason the runtime folder failed is discarded, so whyNot describes only the fallback.
    std::string ignored;
    if (runtime && runtime[0] == '/' && isPrivateFolder(runtime, ignored))
        return std::string(runtime);

    const std::string fallback = "/tmp/velmaru-" + std::to_string(::geteuid());
    // mkdir never follows a link at the last step, and the umask can only narrow 0700.
    if (use == FolderUse::Create && ::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        whyNot = fallback + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // With Existing nothing is made, so a missing folder is reported here through lstat's error; a
    // folder that already exists but was made by someone else is refused here too.
    if (!isPrivateFolder(fallback, whyNot))
        return std::nullopt;
    return fallback;
}

std::optional<std::string> receiverSocketPath(FolderUse use, std::string& whyNot) {
    std::optional<std::string> folder = receiverFolder(use, whyNot);
    if (!folder)
        return std::nullopt;
    return *folder + "/" + kSocketName;
}

} // namespace velmaru::receiver
