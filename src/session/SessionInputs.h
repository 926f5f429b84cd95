#pragma once

#include "core/Settings.h"
#include "encoding/EncoderPlan.h"
#include "net/SourceRequest.h"

#include <QDateTime>
#include <QString>

// What a broadcast session takes from the pages each time it starts: plain values, read on the main
// thread, so the session never looks at a widget.
namespace velmaru {

// "放送を記録する": which recordings to write, and where.
struct RecordingChoice {
    bool wave = false;
    bool encoded = false;
    QString folder;
};

// A scheduled start or end: when it is on, the session acts in the second that matches.
struct ScheduledMoment {
    bool enabled = false;
    QDateTime at; // whole seconds
};

struct BroadcastSchedule {
    ScheduledMoment start;
    ScheduledMoment end;

    bool armed() const { return start.enabled || end.enabled; }
};

struct BroadcastInputs {
    SessionFields fields;
    StreamChoice stream;
    RecordingChoice recording;
    ReconnectSettings reconnect;
    // "オフラインモード": the broadcast goes to the program's own local test server.
    bool offline = false;
};

} // namespace velmaru
