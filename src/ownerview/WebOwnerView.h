#pragma once

#include "ui/board/OwnerView.h"

#include <QObject>
#include <QStringList>
#include <QWebChannel>
#include <memory>

class QWebEngineView;

namespace velmaru {

// Receives the owner actions from the view's script world.
class OwnerActionBridge : public QObject {
    Q_OBJECT

public:
    explicit OwnerActionBridge(OwnerActions actions) : FActions(std::move(actions)) {}

public Q_SLOTS:
    void act(const QString& address, const QString& formBody);

private:
    OwnerActions FActions;
};

// The owner view on Qt WebEngine.
class WebOwnerView : public OwnerView {
public:
    WebOwnerView(QWidget* parent, OwnerActions actions);
    ~WebOwnerView() override;

    QWidget* widget() override;
    void showPage(const QString& html, const QUrl& base) override;
    void appendPosts(const QStringList& blocks) override;
    void clear() override;

private:
    void runAppend(const QStringList& blocks);

    OwnerActionBridge FBridge;
    QWebChannel FChannel;
    // A child of the parent widget, freed here first: its page talks to the channel and the bridge.
    std::unique_ptr<QWebEngineView> FView;
    // Posts handed over while a page loads, appended once it is there.
    bool FLoading = false;
    QStringList FPending;
};

} // namespace velmaru
