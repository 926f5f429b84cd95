#include "board/InstantBoard.h"

#include "board/http/BoardHttpServer.h"
#include "board/pages/Designs.h"
#include "board/router/LocalAddress.h"
#include "board/router/PortMapping.h"
#include "core/ProgramFolder.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QUrl>

namespace velmaru::board {
namespace {

const QString kMappingDescription = QStringLiteral("VelMaru");
const QString kProtocol = QStringLiteral("TCP");

// The outside address as the maker's service tells it: an IP address, nothing else.
std::optional<QHostAddress> outsideAddress(const std::optional<QByteArray>& reply) {
    if (!reply)
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(QString::fromUtf8(reply->trimmed())))
        return std::nullopt;
    return address;
}

QString boardUrl(const QHostAddress& host, int port) {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host.toString());
    url.setPort(port);
    url.setPath(QStringLiteral("/"));
    return url.toString();
}

} // namespace

InstantBoard::InstantBoard(const QString& programFolder, MakerFetch fetch, quint16 port)
    : FProgramFolder(programFolder), FFetch(std::move(fetch)), FBoard(std::make_unique<Board>(programFolder)),
      FServer(std::make_unique<BoardHttpServer>()),
      FAddressWorker(std::make_unique<TKThdComp>(QStringLiteral("board-address"))),
      FReachWorker(std::make_unique<TKThdComp>(QStringLiteral("board-reach"))),
      FRouterWorker(std::make_unique<TKThdComp>(QStringLiteral("board-router"))) {
    // A listener's post reaches the window after the board's lock is released; the queued call is
    // dropped if the board has closed meanwhile.
    FBoard->setNewPostListener([this](const QString& line) {
        QMetaObject::invokeMethod(
            this, [this, line] { Q_EMIT newPost(line); }, Qt::QueuedConnection);
    });
    // Listening at once, so that the local network reaches the board before any address is known.
    Board* board = FBoard.get();
    if (!FServer->start(port, [board](const HttpRequest& request) { return board->answer(request); }))
        FListenError = FServer->startError();

    FDesigns = findDesigns(FProgramFolder + QStringLiteral("bbs/template"));
    FSettings = BoardSettingsFile(FProgramFolder + QStringLiteral("bbs.ini")).load();
    qsizetype stored = -1;
    for (qsizetype i = 0; i < FDesigns.size() && stored < 0; ++i) {
        if (QFileInfo(FDesigns.at(i)).fileName() == FSettings.Design)
            stored = i;
    }
    selectDesign(stored < 0 ? 0 : static_cast<int>(stored));
}

InstantBoard::~InstantBoard() {
    FAddressWorker.reset();
    FReachWorker.reset();
    FRouterWorker.reset();
    (void)BoardSettingsFile(FProgramFolder + QStringLiteral("bbs.ini")).save(FSettings);
    if (FMapping)
        (void)FMapping->deletePortMapping(port(), kProtocol);
    // Before the board goes: no request may reach it afterwards.
    FServer->stop();
}

quint16 InstantBoard::port() const {
    return FServer->port();
}

void InstantBoard::selectDesign(int index) {
    if (index < 0 || index >= FDesigns.size()) {
        FSelectedDesign = -1;
        FBoard->selectDesign(QString());
        return;
    }
    FSelectedDesign = index;
    FBoard->selectDesign(FDesigns.at(index));
    FSettings.Design = QFileInfo(FDesigns.at(index)).fileName();
}

void InstantBoard::findAddress() {
    // The router button's worker may hold the mapping this search replaces.
    if (FAddressWorker->Running() || FRouterWorker->Running())
        return;
    struct Found {
        QString url;
        bool routerMissing = false;
        std::unique_ptr<PortMapping> mapping;
    };
    auto found = std::make_shared<Found>();
    FAddressWorker->setOnExecute([this, found](TKThdComp& worker) {
        const std::optional<QHostAddress> outside =
            outsideAddress(FFetch(QByteArrayLiteral("/cgi-bin/ip.cgi"), worker.cancelToken()));
        if (!outside)
            return; // the URL stays empty
        const QString local = primaryLocalAddress();
        if (QHostAddress(local) != *outside) {
            // Behind a router: listeners reach the board only through a port it forwards.
            auto mapping = std::make_unique<PortMapping>();
            if (!mapping->findGateway(worker.cancelToken())) {
                found->routerMissing = !worker.cancelToken().cancelled();
                return;
            }
            const GatewayAnswer added =
                mapping->addPortMapping(port(), port(), kProtocol, local, kMappingDescription);
            found->mapping = std::move(mapping);
            if (!added.ok())
                return;
        }
        found->url = boardUrl(*outside, port());
    });
    FAddressWorker->setOnTerminate([this, found](TKThdComp&) {
        FMapping = std::move(found->mapping);
        if (found->routerMissing)
            Q_EMIT routerServiceMissing();
        else
            Q_EMIT addressFound(found->url);
    });
    FAddressWorker->Start();
}

void InstantBoard::checkReachable(const QString& url) {
    if (FReachWorker->Running())
        return;
    auto reachable = std::make_shared<bool>(false);
    FReachWorker->setOnExecute([this, reachable, url](TKThdComp& worker) {
        const std::optional<QByteArray> reply = FFetch(
            QByteArrayLiteral("/cgi-bin/walk.php?url=") + QUrl::toPercentEncoding(url), worker.cancelToken());
        *reachable = reply && *reply == "OK";
    });
    FReachWorker->setOnTerminate([this, reachable](TKThdComp&) { Q_EMIT reachabilityChecked(*reachable); });
    FReachWorker->Start();
}

void InstantBoard::readRouterAddress() {
    // The mapping belongs to the address search while it runs.
    if (!FMapping || FAddressWorker->Running()) {
        Q_EMIT routerAddressRead(QString());
        return;
    }
    if (FRouterWorker->Running())
        return;
    auto address = std::make_shared<QString>();
    PortMapping* mapping = FMapping.get();
    FRouterWorker->setOnExecute(
        [mapping, address](TKThdComp&) { *address = mapping->externalIpAddress().address; });
    FRouterWorker->setOnTerminate([this, address](TKThdComp&) { Q_EMIT routerAddressRead(*address); });
    FRouterWorker->Start();
}

} // namespace velmaru::board
