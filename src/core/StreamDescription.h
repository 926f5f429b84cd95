#pragma once

#include <QString>

namespace velmaru {

// How the server is told about the stream: set by the encoder choice, sent with the request.
struct StreamDescription {
    QString ContentType;
    QString SampleRate;
    QString BitRate; // kilobits per second
    QString Channels;
};

} // namespace velmaru
