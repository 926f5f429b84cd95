#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

class QWidget;

namespace velmaru {

// What the DJ does in the owner view: delete a post ("tavik://delete/N/") or post ("tavik://write/"
// with the form's fields, URL-encoded as UTF-8). Only the DJ's own clicks and form submissions in the
// view itself come here.
struct OwnerActions {
    std::function<void(int number)> deletePost;
    std::function<void(const QByteArray& formBody)> writePost;
};

// The DJ's copy of the board, shown by a web engine. The engine is large, so it lives in a plugin
// of its own that is loaded only when the board is opened (see OwnerViewLoader).
class OwnerView {
public:
    virtual ~OwnerView() = default;
    virtual QWidget* widget() = 0;
    // Shows a page; `base` is the design folder its relative links resolve into. Pages go through a
    // data address, which holds at most 2 MB: posts come separately.
    virtual void showPage(const QString& html, const QUrl& base) = 0;
    // Appends post blocks to the page's posts (the element "eaches").
    virtual void appendPosts(const QStringList& blocks) = 0;
    // Empties the view.
    virtual void clear() = 0;
};

class OwnerViewFactory {
public:
    virtual ~OwnerViewFactory() = default;
    virtual std::unique_ptr<OwnerView> create(QWidget* parent, OwnerActions actions) = 0;
};

} // namespace velmaru

#define VELMARU_OWNER_VIEW_FACTORY_IID "org.velmaru.OwnerViewFactory/1"
Q_DECLARE_INTERFACE(velmaru::OwnerViewFactory, VELMARU_OWNER_VIEW_FACTORY_IID)
