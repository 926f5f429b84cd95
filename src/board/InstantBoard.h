#pragma once

#include "board/Board.h"
#include "board/BoardSettings.h"
#include "core/CancelToken.h"
#include "core/KThdComp.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace velmaru::board {

class BoardHttpServer;
class PortMapping;

// One opened board, without its window: the board, its server (on all addresses, listening from the
// start so the local network reaches it before any address is known), "bbs.ini", the designs, the
// outside address and the router's port mapping. Freed when the board closes: "bbs.ini" is saved, the
// mapping removed and the server stopped, in that order.
class InstantBoard : public QObject {
    Q_OBJECT

public:
    static constexpr quint16 kPort = 4998;
    // Fetches a target ("/cgi-bin/ip.cgi") of the maker's web server: the reply body, or none when it
    // fails, is cancelled or no such server is configured. Runs on a worker.
    using MakerFetch =
        std::function<std::optional<QByteArray>(const QByteArray& target, const CancelToken& cancel)>;

    // `port` 0 takes a free one (tests).
    InstantBoard(const QString& programFolder, MakerFetch fetch, quint16 port = kPort);
    ~InstantBoard() override;

    Board& board() { return *FBoard; }
    bool listening() const { return FListenError.isEmpty(); }
    const QString& listenError() const { return FListenError; }
    // The port listened on (also the one mapped on the router); 0 when not listening.
    quint16 port() const;

    // "bbs.ini" as loaded; the window keeps it up to date, and it is saved when the board closes.
    BoardSettings& settings() { return FSettings; }
    // Full paths of the designs found under "bbs/template"; the stored one is selected at the start
    // (the first when it is not found).
    const QStringList& designs() const { return FDesigns; }
    int selectedDesign() const { return FSelectedDesign; }
    void selectDesign(int index);

    // The first showing: asks the maker's address service for the outside address and, when the PC
    // sits behind a router, maps the port there. Ends with addressFound (the board's URL, empty when
    // it could not be told) or routerServiceMissing.
    void findAddress();
    bool findingAddress() const { return FAddressWorker->Running(); }
    // "アドレスチェック": whether the board's URL is reachable from outside.
    void checkReachable(const QString& url);
    // The router's outside address, as its port-mapping service tells it (empty without one).
    void readRouterAddress();

Q_SIGNALS:
    // A listener's post, stored in the log (main thread).
    void newPost(const QString& line);
    void addressFound(const QString& url);
    void routerServiceMissing();
    void reachabilityChecked(bool reachable);
    void routerAddressRead(const QString& address);

private:
    QString FProgramFolder;
    MakerFetch FFetch;
    BoardSettings FSettings;
    QStringList FDesigns;
    int FSelectedDesign = -1;
    std::unique_ptr<Board> FBoard;
    std::unique_ptr<BoardHttpServer> FServer;
    QString FListenError;
    // Made by the address search when the PC sits behind a router; used by the workers below only
    // while they run, and by the main thread otherwise.
    std::unique_ptr<PortMapping> FMapping;
    // Freed first of all by the destructor, which joins their workers before anything they use goes.
    std::unique_ptr<TKThdComp> FAddressWorker;
    std::unique_ptr<TKThdComp> FReachWorker;
    std::unique_ptr<TKThdComp> FRouterWorker;
};

} // namespace velmaru::board
