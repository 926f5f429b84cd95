#pragma once

#include "core/KThdComp.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace velmaru {

// The body of an HTTP GET as text, fetched on a worker ("KThdComp2") without holding the main
// thread. A byte-order mark picks UTF-8 or UTF-16; without one, valid UTF-8 is read as UTF-8 and
// anything else as CP932.
class UrlTextFetch : public QObject {
    Q_OBJECT

public:
    explicit UrlTextFetch(QObject* parent = nullptr);

    bool running() const { return KThdComp2.Running(); }
    // Does nothing while a fetch is under way.
    void start(const QByteArray& url);

    static QString bodyText(const QByteArray& body);

Q_SIGNALS:
    // On the main thread once the fetch has ended: the text, or nothing when it failed.
    void ended(const std::optional<QString>& text);

private:
    // Destroying it cancels a fetch under way and waits for its worker.
    TKThdComp KThdComp2{QStringLiteral("title fetch")};
};

} // namespace velmaru
