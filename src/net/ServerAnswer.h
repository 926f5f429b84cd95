#pragma once

#include "net/SourceRequest.h"

#include <QByteArray>
#include <QString>

namespace velmaru {

// What the server's first reply line says about a source request.
struct ServerAnswer {
    enum class Verdict { Pending, Accepted, Refused };

    Verdict verdict = Verdict::Pending;
    QString line; // the first line as received, for the refusal's text

    static ServerAnswer pending() { return {}; }
};

// Reads the beginning of what the server sent: Icecast accepts with an "HTTP/1.x 2xx" status line,
// SHOUTcast with a line starting "OK2". Anything else is a refusal once its first line is complete,
// or once `received` holds more than a status line could be without ending it.
ServerAnswer readServerAnswer(const QByteArray& received, int serverType);

} // namespace velmaru
