/*
 * Tests the two local-user checks behind the control socket. receiver::isPrivateFolder accepts a
 * path only if it is a real folder, not a link, with no access for group or others, and gives a
 * reason whenever it refuses. receiver::receiverFolder reads XDG_RUNTIME_DIR and must never choose
 * a folder that fails that check. peerUserId and peerIsSameUser ask the kernel which user is at
 * the other end of a descriptor.
 */
#include "services/control/PeerCredentials.h"
#include "services/control/ReceiverFolder.h"
#include "services/control/UniqueFd.h"
#include "support/ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velmaru;
using velmaru::test::ScopedEnvironment;

namespace {

TEST(ReceiverFolderTest, OnlyAFolderOfOurOwnThatNobodyElseMayEnterIsUsed) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // mkdir's mode is reduced by the umask, so chmod afterwards sets exactly the mode under test.
    const auto make = [&](const char* name, mode_t mode) {
        const QByteArray path = QFile::encodeName(root.filePath(QString::fromLatin1(name)));
        ::mkdir(path.constData(), 0700);
        ::chmod(path.constData(), mode);
        return path.toStdString();
    };
    const std::string privateFolder = make("private", 0700);
    const std::string openFolder = make("open", 0755);
    const std::string groupFolder = make("group", 0750);
    // The link points at the accepted private folder, yet the link itself must be refused.
    const std::string link = QFile::encodeName(root.filePath(QStringLiteral("link"))).toStdString();
    ASSERT_EQ(::symlink(privateFolder.c_str(), link.c_str()), 0);
    const std::string file = QFile::encodeName(root.filePath(QStringLiteral("file"))).toStdString();
    QFile(QString::fromStdString(file)).open(QIODevice::WriteOnly);

    struct Case {
        std::string path;
        bool usable;
    };
    const Case cases[] = {
        {privateFolder, true}, {openFolder, false},
        {groupFolder, false},  {link, false},
        {file, false},         {root.filePath(QStringLiteral("missing")).toStdString(), false},
    };
    for (const Case& c : cases) {
        std::string whyNot;
        EXPECT_EQ(receiver::isPrivateFolder(c.path, whyNot), c.usable) << c.path;
        // A reason is given exactly when the path is refused.
        EXPECT_EQ(whyNot.empty(), c.usable) << c.path;
        // A runtime folder that fails the check is never where the socket goes.
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray::fromStdString(c.path));
        const std::optional<std::string> chosen =
            receiver::receiverFolder(receiver::FolderUse::Existing, whyNot);
        // For a refused path the test checks only that it is not chosen; receiverFolder may then
        // return another folder or none.
        EXPECT_EQ(chosen == c.path, c.usable) << c.path;
    }
    // A relative runtime path is refused even though it is set.
    const ScopedEnvironment relative("XDG_RUNTIME_DIR", QByteArray("relative/folder"));
    std::string whyNot;
    EXPECT_NE(receiver::receiverFolder(receiver::FolderUse::Existing, whyNot),
              std::string("relative/folder"));
}

TEST(PeerCredentialsTest, TheKernelNamesThePeersUser) {
    int ends[2];
    // Both ends belong to this process, so the peer must be the effective user of the test itself.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
    const UniqueFd first(ends[0]);
    const UniqueFd second(ends[1]);
    EXPECT_EQ(peerUserId(first.get()), ::geteuid());
    EXPECT_TRUE(peerIsSameUser(first.get()));

    // Anything that is not a connected Unix-domain socket names nobody.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const UniqueFd readEnd(pipeEnds[0]);
    const UniqueFd writeEnd(pipeEnds[1]);
    // A pipe has no peer credentials, and neither has the invalid descriptor -1, so neither may
    // count as the same user.
    EXPECT_EQ(peerUserId(readEnd.get()), std::nullopt);
    EXPECT_FALSE(peerIsSameUser(readEnd.get()));
    EXPECT_FALSE(peerIsSameUser(-1));
}

} // namespace
