#pragma once

#include "support/StopProcess.h"
#include "support/WaitUntil.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <atomic>
#include <sched.h>
#include <unistd.h>

namespace velmaru::test {

// A home router for tests: Debian's miniupnpd on a private network of two network namespaces that the
// rig makes and removes, so that the search's multicast stays inside them. The "gateway" namespace
// holds the router, its LAN side on kGatewayLanAddress and its WAN side on kExternalAddress; the
// "pc" namespace holds kPcAddress, with its default route through the router. A test acts as the PC
// by entering the pc namespace with a NetworkNamespaceScope.
//
// Making namespaces needs root (CAP_SYS_ADMIN); unavailableReason() says why the rig could not be made.
class GatewayRig {
public:
    static constexpr char kGatewayLanAddress[] = "10.77.0.1";
    static constexpr char kPcAddress[] = "10.77.0.2";
    // miniupnpd maps nothing behind a private or reserved outside address. No route leads out of the
    // namespaces, so this public one reaches no one.
    static constexpr char kExternalAddress[] = "11.22.33.44";
    // The router maps outside ports from here up to 65535 and refuses the ports below.
    static constexpr quint16 kFirstMappablePort = 1024;

    enum class Router {
        FirstVersion,  // describes itself as InternetGatewayDevice:1 with WANIPConnection:1
        SecondVersion, // miniupnpd's default: InternetGatewayDevice:2 with WANIPConnection:2
        None           // the network without a router
    };

    explicit GatewayRig(Router router) {
        const int serial = nextSerial().fetch_add(1);
        FGateway = QStringLiteral("velmaru-gw-%1-%2").arg(getpid()).arg(serial);
        FPc = QStringLiteral("velmaru-pc-%1-%2").arg(getpid()).arg(serial);
        FUnavailable = prerequisitesMissing();
        if (!FUnavailable.isEmpty())
            return;
        if (!makeNetwork()) {
            FUnavailable = QStringLiteral("cannot make network namespaces here: ") + FLastError;
            return;
        }
        if (router != Router::None && !startRouter(router))
            FUnavailable = QStringLiteral("miniupnpd did not start: ") + FLastError + log();
    }

    ~GatewayRig() {
        stopRouter();
        for (const QString& name : {FGateway, FPc}) {
            if (FMade.contains(name))
                ip({QStringLiteral("netns"), QStringLiteral("del"), name});
        }
    }

    GatewayRig(const GatewayRig&) = delete;
    GatewayRig& operator=(const GatewayRig&) = delete;

    QString unavailableReason() const { return FUnavailable; }
    QString pcNamespace() const { return FPc; }

    // What the router has written so far, for failure messages and for what it was asked.
    QString log() const { return QString::fromUtf8(FLog); }
    QString readLog() {
        FLog += FRouter.readAll();
        return log();
    }

    void stopRouter() { stopProcess(FRouter); }

private:
    static constexpr int kCommandTimeoutMs = 10000;
    static constexpr std::chrono::milliseconds kStartTimeout{5000};

    static std::atomic<int>& nextSerial() {
        static std::atomic<int> serial{0};
        return serial;
    }

    static QString prerequisitesMissing() {
#if defined(__SANITIZE_THREAD__)
        // ip, nft and miniupnpd are started as child processes, after which ThreadSanitizer refuses
        // the threads a board starts (see PulseRigFixture.h).
        return QStringLiteral("the rig's child processes blind ThreadSanitizer");
#endif
        if (geteuid() != 0)
            return QStringLiteral("network namespaces need root");
        for (const char* program : {"ip", "nft", "miniupnpd"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(program),
                                               {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                QStringLiteral("/sbin"), QStringLiteral("/bin")})
                    .isEmpty())
                return QString::fromLatin1(program) + QStringLiteral(" is not installed");
        }
        return {};
    }

    bool run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(kCommandTimeoutMs)) {
            stopProcess(process);
            FLastError =
                program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": no end");
            return false;
        }
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            FLastError = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                         QStringLiteral(": ") + QString::fromUtf8(process.readAll());
            return false;
        }
        return true;
    }

    bool ip(const QStringList& arguments) {
        return run(QStringLiteral("ip"), arguments);
    }

    // "ip -n <namespace> ..." runs the command inside the namespace.
    bool ipIn(const QString& space, const QString& command) {
        return ip(QStringList{QStringLiteral("-n"), space} + command.split(QLatin1Char(' ')));
    }

    bool makeSpace(const QString& name) {
        if (!ip({QStringLiteral("netns"), QStringLiteral("add"), name}))
            return false;
        FMade.append(name);
        return ipIn(name, QStringLiteral("link set lo up"));
    }

    bool makeNetwork() {
        const QString lan = QLatin1String(kGatewayLanAddress);
        return makeSpace(FGateway) && makeSpace(FPc) &&
               ipIn(FGateway, QStringLiteral("link add lan0 type veth peer name lan1 netns ") + FPc) &&
               ipIn(FGateway, QStringLiteral("addr add %1/24 dev lan0").arg(lan)) &&
               ipIn(FGateway, QStringLiteral("link set lan0 up")) &&
               ipIn(FPc, QStringLiteral("addr add %1/24 dev lan1").arg(QLatin1String(kPcAddress))) &&
               ipIn(FPc, QStringLiteral("link set lan1 up")) &&
               ipIn(FPc, QStringLiteral("route add default via ") + lan) &&
               // The WAN side: a veth pair of which the router holds both ends.
               ipIn(FGateway, QStringLiteral("link add wan0 type veth peer name wan1")) &&
               ipIn(FGateway,
                    QStringLiteral("addr add %1/24 dev wan0").arg(QLatin1String(kExternalAddress))) &&
               ipIn(FGateway, QStringLiteral("link set wan0 up")) &&
               ipIn(FGateway, QStringLiteral("link set wan1 up"));
    }

    bool writeFile(const QString& name, const QByteArray& contents) const {
        QFile file(FFolder.filePath(name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(contents) == contents.size();
    }

    // The chains miniupnpd fills, under the names it looks for by default.
    static QByteArray firewall() {
        return "table inet filter {\n"
               "  chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }\n"
               "  chain miniupnpd { }\n"
               "  chain prerouting { type nat hook prerouting priority -100; policy accept;"
               " jump prerouting_miniupnpd; }\n"
               "  chain postrouting { type nat hook postrouting priority 100; policy accept;"
               " jump postrouting_miniupnpd; }\n"
               "  chain prerouting_miniupnpd { }\n"
               "  chain postrouting_miniupnpd { }\n"
               "}\n";
    }

    static QByteArray routerConfig(Router router) {
        return "ext_ifname=wan0\n"
               "listening_ip=lan0\n"
               "port=0\n"
               "enable_natpmp=no\n"
               "enable_upnp=yes\n"
               // Clients map ports to themselves only, as home routers allow.
               "secure_mode=yes\n"
               "system_uptime=no\n"
               "force_igd_desc_v1=" +
               QByteArray(router == Router::FirstVersion ? "yes" : "no") +
               "\n"
               "uuid=6c3d1a52-3b0e-4b7e-9d1c-5f2a7e0c4b11\n"
               "allow " +
               QByteArray::number(kFirstMappablePort) + "-65535 0.0.0.0/0 " +
               QByteArray::number(kFirstMappablePort) +
               "-65535\n"
               "deny 0-65535 0.0.0.0/0 0-65535\n";
    }

    bool startRouter(Router router) {
        if (!FFolder.isValid() || !writeFile(QStringLiteral("firewall.nft"), firewall()) ||
            !writeFile(QStringLiteral("miniupnpd.conf"), routerConfig(router))) {
            FLastError = QStringLiteral("cannot write the router's files");
            return false;
        }
        if (!run(QStringLiteral("ip"),
                 {QStringLiteral("netns"), QStringLiteral("exec"), FGateway, QStringLiteral("nft"),
                  QStringLiteral("-f"), FFolder.filePath(QStringLiteral("firewall.nft"))}))
            return false;
        // "-d" keeps it in the foreground, writing to its standard error.
        FRouter.setProcessChannelMode(QProcess::MergedChannels);
        FRouter.start(QStringLiteral("ip"),
                      {QStringLiteral("netns"), QStringLiteral("exec"), FGateway, QStringLiteral("miniupnpd"),
                       QStringLiteral("-d"), QStringLiteral("-f"),
                       FFolder.filePath(QStringLiteral("miniupnpd.conf")), QStringLiteral("-P"),
                       FFolder.filePath(QStringLiteral("miniupnpd.pid"))});
        if (!FRouter.waitForStarted(kCommandTimeoutMs))
            return false;
        // The search port opens last: once it listens, the router answers.
        return waitUntil(
            [this] {
                readLog();
                return FRouter.state() == QProcess::Running &&
                       run(QStringLiteral("ip"),
                           {QStringLiteral("netns"), QStringLiteral("exec"), FGateway, QStringLiteral("sh"),
                            QStringLiteral("-c"), QStringLiteral("ss -Hlun 'sport = :1900' | grep -q .")});
            },
            kStartTimeout);
    }

    QTemporaryDir FFolder;
    QString FGateway;
    QString FPc;
    QStringList FMade;
    QProcess FRouter;
    QByteArray FLog;
    QString FUnavailable;
    QString FLastError;
};

// Moves the calling thread into a network namespace for its lifetime and back out after. Sockets the
// thread opens meanwhile, and threads it starts, belong to that namespace.
class NetworkNamespaceScope {
public:
    explicit NetworkNamespaceScope(const QString& name)
        : FHome(QStringLiteral("/proc/thread-self/ns/net")), FTarget(QStringLiteral("/run/netns/") + name) {
        FEntered = FHome.open(QIODevice::ReadOnly) && FTarget.open(QIODevice::ReadOnly) &&
                   setns(FTarget.handle(), CLONE_NEWNET) == 0;
    }
    ~NetworkNamespaceScope() {
        if (FEntered)
            setns(FHome.handle(), CLONE_NEWNET);
    }

    NetworkNamespaceScope(const NetworkNamespaceScope&) = delete;
    NetworkNamespaceScope& operator=(const NetworkNamespaceScope&) = delete;

    bool entered() const { return FEntered; }

private:
    QFile FHome;
    QFile FTarget;
    bool FEntered = false;
};

} // namespace velmaru::test
