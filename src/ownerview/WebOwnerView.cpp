#include "ownerview/WebOwnerView.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <utility>

namespace velmaru {
namespace {

QString resourceText(const QString& path) {
    QFile file(path);
    // An unreadable resource yields an empty string, so the injected script simply lacks that
    // part.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QWebEngineScript ownerActionsScript() {
    QWebEngineScript script;
    script.setName(QStringLiteral("velmaru-owner-actions"));
    // Injecting at document creation installs the channel client before the document loads.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::UserWorld);
    script.setSourceCode(resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         resourceText(QStringLiteral(":/ownerview/OwnerActions.js")));
    return script;
}

// A JavaScript expression: the blocks as one string.
QString scriptString(const QStringList& blocks) {
    // The joined text is wrapped in a one-element JSON array and the brackets are removed, leaving
    // a quoted, escaped literal. For example, ["<b>"] becomes "<b>".
    const QByteArray json =
        QJsonDocument(QJsonArray{QJsonValue(blocks.join(QString()))}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json.mid(1, json.size() - 2));
}

} // namespace

void OwnerActionBridge::act(const QString& address, const QString& formBody) {
    // The number must be decimal digits followed by a trailing slash. If toInt fails, for example
    // on overflow, the address does nothing.
    static const QRegularExpression deleteAddress(QStringLiteral("^tavik://delete/(\\d+)/$"));
    if (const auto match = deleteAddress.match(address); match.hasMatch()) {
        bool ok = false;
        const int number = match.captured(1).toInt(&ok);
        if (ok && FActions.deletePost)
            FActions.deletePost(number);
    } else if (address == QStringLiteral("tavik://write/") && FActions.writePost) {
        // The form body reaches the callback as UTF-8 bytes.
        FActions.writePost(formBody.toUtf8());
    }
    // Any other owner address does nothing.
}

WebOwnerView::WebOwnerView(QWidget* parent, OwnerActions actions)
    : FBridge(std::move(actions)), FView(std::make_unique<QWebEngineView>(parent)) {
    FView->setObjectName(QStringLiteral("WebBrowser1"));
    FView->setAccessibleName(QStringLiteral("掲示板"));
    FChannel.registerObject(QStringLiteral("owner"), &FBridge);
    QWebEnginePage* page = FView->page();
    // Only scripts in the user world see the channel; the page's own main-world scripts do not.
    page->setWebChannel(&FChannel, QWebEngineScript::UserWorld);
    page->scripts().insert(ownerActionsScript());
    // loadFinished is handled whether or not the load succeeded. std::exchange empties the queue
    // before it is appended.
    QObject::connect(page, &QWebEnginePage::loadFinished, &FBridge, [this] {
        FLoading = false;
        runAppend(std::exchange(FPending, {}));
    });
}

WebOwnerView::~WebOwnerView() = default;

QWidget* WebOwnerView::widget() {
    return FView.get();
}

void WebOwnerView::showPage(const QString& html, const QUrl& base) {
    FLoading = true;
    // A new page discards posts queued for the previous one.
    FPending.clear();
    FView->setHtml(html, base);
}

void WebOwnerView::appendPosts(const QStringList& blocks) {
    if (FLoading)
        FPending += blocks;
    else
        runAppend(blocks);
}

void WebOwnerView::runAppend(const QStringList& blocks) {
    if (blocks.isEmpty())
        return;
    // If the page has no 'eaches' element, the blocks are silently dropped.
    FView->page()->runJavaScript(
        QStringLiteral("(function(){var "
                       "e=document.getElementById('eaches');if(e)e.insertAdjacentHTML('beforeend',%1);})()")
            .arg(scriptString(blocks)));
}

void WebOwnerView::clear() {
    // Clearing counts as a page load, so posts queue until the empty page finishes loading.
    showPage(QString(), QUrl());
}

} // namespace velmaru
