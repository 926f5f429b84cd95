#pragma once

#include "support/StopProcess.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <grp.h>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace velmaru::test {

// One mount as status-json.xsl lists it.
struct IcecastMount {
    QString Mount; // the path of its listen URL, "/live.mp3"
    QString ContentType;
    QString Name;
    QString Genre;
    QString Title; // the song title last set, as the server shows it
};

// A private Icecast 2 server for tests on 127.0.0.1, never a shared one: its configuration, logs
// and pid file live in a fresh temporary folder, on a free port. Port + 1 takes SHOUTcast v1
// sources, which appear as kShoutcastMount.
//
// Icecast refuses to run as root, so as root the server drops to the Debian package's user
// (icecast2:icecast), which must be able to enter the folder and write its logs.
//
// Usage: construct (a static one per suite will do), check ready() (log() tells why not), connect
// sources to port() with kSourcePassword, then look at listMounts().
class IcecastRig {
public:
    static constexpr char kSourcePassword[] = "rig-source-secret";
    static constexpr char kAdminUser[] = "admin";
    static constexpr char kAdminPassword[] = "rig-admin-secret";
    static constexpr char kShoutcastMount[] = "/live.mp3";
    // Mounts whose song titles the server reads as UTF-8 and as CP932 (Shift-JIS); any other mount
    // reads them as ISO-8859-1. The SHOUTcast mount reads CP932, the encoding of SHOUTcast titles.
    static constexpr char kUtf8Mount[] = "/utf8.mp3";
    static constexpr char kCp932Mount[] = "/cp932.mp3";

    IcecastRig() : FFolder(QDir::tempPath() + QStringLiteral("/icecast-rig-XXXXXX")) {
        if (!available() || !FFolder.isValid() || !prepareFolder())
            return;
        for (int attempt = 0; attempt < kStartAttempts && !FReady; ++attempt) {
            FPort = freePortPair();
            FReady = FPort != 0 && writeConfig() && start();
        }
    }

    ~IcecastRig() { stop(); }

    IcecastRig(const IcecastRig&) = delete;
    IcecastRig& operator=(const IcecastRig&) = delete;

    static bool available() {
        if (QStandardPaths::findExecutable(QStringLiteral("icecast2")).isEmpty())
            return false;
        return geteuid() != 0 || (getpwnam(kServerUser) != nullptr && getgrnam(kServerGroup) != nullptr);
    }

    bool ready() const { return FReady; }
    quint16 port() const { return FPort; }
    QString sourcePassword() const { return QString::fromLatin1(kSourcePassword); }
    QString adminPassword() const { return QString::fromLatin1(kAdminPassword); }

    // The server's error log, for failure messages.
    QString log() const {
        QFile file(FFolder.filePath(QStringLiteral("log/error.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // A plain HTTP/1.0 GET to the server; the body of a 200 reply, or nothing. Credentials
    // ("user:password") go as Basic authentication.
    std::optional<QByteArray> httpGet(const QString& pathAndQuery, const QByteArray& credentials = {}) const {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), FPort);
        if (!socket.waitForConnected(kRequestTimeoutMs))
            return std::nullopt;
        QByteArray request = "GET " + pathAndQuery.toUtf8() + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
        if (!credentials.isEmpty())
            request += "Authorization: Basic " + credentials.toBase64() + "\r\n";
        socket.write(request + "\r\n");
        QByteArray reply;
        QElapsedTimer waited;
        waited.start();
        while (socket.state() == QAbstractSocket::ConnectedState && waited.elapsed() < kRequestTimeoutMs) {
            socket.waitForReadyRead(kRequestTimeoutMs);
            reply += socket.readAll();
        }
        reply += socket.readAll();
        const qsizetype bodyStart = reply.indexOf("\r\n\r\n");
        if (!reply.startsWith("HTTP/1.0 200") || bodyStart < 0)
            return std::nullopt;
        return reply.mid(bodyStart + 4);
    }

    // The mounts on air, from status-json.xsl; nothing when it cannot be read. Right after the
    // start the server sends malformed JSON for a moment, so a malformed reply is asked again.
    std::optional<QList<IcecastMount>> listMounts() const {
        QElapsedTimer waited;
        waited.start();
        do {
            if (const auto body = httpGet(QStringLiteral("/status-json.xsl"))) {
                QJsonParseError error{};
                const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
                if (error.error == QJsonParseError::NoError)
                    return mountsOf(document.object().value(QStringLiteral("icestats")).toObject());
            }
            QThread::msleep(50);
        } while (waited.elapsed() < kRequestTimeoutMs);
        return std::nullopt;
    }

    std::optional<IcecastMount> findMount(const QString& mount) const {
        const auto mounts = listMounts();
        if (!mounts)
            return std::nullopt;
        for (const IcecastMount& entry : *mounts) {
            if (entry.Mount == mount)
                return entry;
        }
        return std::nullopt;
    }

private:
    static constexpr char kServerUser[] = "icecast2";
    static constexpr char kServerGroup[] = "icecast";
    static constexpr int kStartAttempts = 5;
    static constexpr int kStartTimeoutMs = 5000;
    static constexpr int kRequestTimeoutMs = 2000;

    static bool runsAsRoot() { return geteuid() == 0; }

    QString configPath() const { return FFolder.filePath(QStringLiteral("icecast.xml")); }

    // As root the server works as its own user, which must reach the folder and write the logs.
    bool prepareFolder() const {
        const QString logFolder = FFolder.filePath(QStringLiteral("log"));
        if (!QDir().mkpath(logFolder))
            return false;
        if (!runsAsRoot())
            return true;
        const passwd* user = getpwnam(kServerUser);
        const group* serverGroup = getgrnam(kServerGroup);
        const QFile::Permissions reachable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther;
        for (const QString& path : {FFolder.path(), logFolder}) {
            if (!QFile::setPermissions(path, reachable) ||
                chown(QFile::encodeName(path).constData(), user->pw_uid, serverGroup->gr_gid) != 0)
                return false;
        }
        return true;
    }

    // A port whose successor is free too, for the SHOUTcast listener.
    static quint16 freePortPair() {
        for (int attempt = 0; attempt < 20; ++attempt) {
            QTcpServer first;
            QTcpServer second;
            if (!first.listen(QHostAddress::LocalHost, 0))
                return 0;
            const quint16 port = first.serverPort();
            if (port < 65535 && second.listen(QHostAddress::LocalHost, static_cast<quint16>(port + 1)))
                return port;
        }
        return 0;
    }

    bool writeConfig() const {
        QFile file(configPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString owner =
            runsAsRoot() ? QStringLiteral("<changeowner><user>%1</user><group>%2</group>"
                                          "</changeowner>")
                               .arg(QString::fromLatin1(kServerUser), QString::fromLatin1(kServerGroup))
                         : QString();
        const QString config =
            QStringLiteral(
                "<icecast>\n"
                "  <location>test rig</location><admin>rig@localhost</admin>\n"
                "  <hostname>127.0.0.1</hostname>\n"
                "  <limits><clients>100</clients><sources>20</sources><queue-size>1048576</queue-size>\n"
                "    <client-timeout>30</client-timeout><header-timeout>15</header-timeout>\n"
                "    <source-timeout>10</source-timeout><burst-size>65535</burst-size></limits>\n"
                "  <authentication><source-password>%1</source-password>\n"
                "    <relay-password>%1</relay-password>\n"
                "    <admin-user>%2</admin-user><admin-password>%3</admin-password></authentication>\n"
                "  <listen-socket><port>%4</port><bind-address>127.0.0.1</bind-address>\n"
                "    <shoutcast-mount>%5</shoutcast-mount></listen-socket>\n"
                "  <mount><mount-name>%8</mount-name><charset>UTF-8</charset></mount>\n"
                "  <mount><mount-name>%9</mount-name><charset>CP932</charset></mount>\n"
                "  <mount><mount-name>%5</mount-name><charset>CP932</charset></mount>\n"
                "  <paths><basedir>%6</basedir><logdir>%6/log</logdir><pidfile>%6/icecast.pid</pidfile>\n"
                "    <webroot>/usr/share/icecast2/web</webroot>\n"
                "    <adminroot>/usr/share/icecast2/admin</adminroot></paths>\n"
                "  <logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog>\n"
                "    <loglevel>3</loglevel></logging>\n"
                "  <security><chroot>0</chroot>%7</security>\n"
                "</icecast>\n")
                .arg(QString::fromLatin1(kSourcePassword), QString::fromLatin1(kAdminUser),
                     QString::fromLatin1(kAdminPassword), QString::number(FPort),
                     QString::fromLatin1(kShoutcastMount), FFolder.path(), owner,
                     QString::fromLatin1(kUtf8Mount), QString::fromLatin1(kCp932Mount));
        return file.write(config.toUtf8()) > 0;
    }

    // Starts the server and waits until both of its ports answer; a port taken meanwhile by
    // someone else makes the server exit, and the caller tries another.
    bool start() {
        FServer.setProcessChannelMode(QProcess::MergedChannels);
        FServer.setStandardOutputFile(FFolder.filePath(QStringLiteral("server.out")));
        FServer.start(QStandardPaths::findExecutable(QStringLiteral("icecast2")),
                      {QStringLiteral("-c"), configPath()});
        if (!FServer.waitForStarted(kStartTimeoutMs))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (FServer.state() == QProcess::Running && waited.elapsed() < kStartTimeoutMs) {
            if (answers(FPort) && answers(static_cast<quint16>(FPort + 1)))
                return true;
            QThread::msleep(50);
        }
        stop();
        return false;
    }

    static bool answers(quint16 port) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    }

    void stop() { stopProcess(FServer); }

    static QList<IcecastMount> mountsOf(const QJsonObject& stats) {
        // One mount comes as an object, several as an array, none as no "source" at all.
        const QJsonValue source = stats.value(QStringLiteral("source"));
        QJsonArray sources;
        if (source.isArray())
            sources = source.toArray();
        else if (source.isObject())
            sources.append(source);
        QList<IcecastMount> mounts;
        for (const QJsonValue& value : sources) {
            const QJsonObject entry = value.toObject();
            mounts.append({QUrl(entry.value(QStringLiteral("listenurl")).toString()).path(),
                           entry.value(QStringLiteral("server_type")).toString(),
                           entry.value(QStringLiteral("server_name")).toString(),
                           entry.value(QStringLiteral("genre")).toString(),
                           entry.value(QStringLiteral("title")).toString()});
        }
        return mounts;
    }

    QTemporaryDir FFolder;
    QProcess FServer;
    quint16 FPort = 0;
    bool FReady = false;
};

} // namespace velmaru::test
