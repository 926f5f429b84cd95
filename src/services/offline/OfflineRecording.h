#pragma once

#include "services/offline/OfflineStreamKind.h"

#include <QByteArray>
#include <QString>

#include <mutex>

namespace velmaru {

// The offline mode's recording of the received stream: a temporary "lsn…" file in the system's
// temporary folder, written by the receiver's thread and closed by the window's. Only the newest
// recording exists; it is deleted when this object goes.
class OfflineRecording {
public:
    OfflineRecording() = default;
    ~OfflineRecording();
    OfflineRecording(const OfflineRecording&) = delete;
    OfflineRecording& operator=(const OfflineRecording&) = delete;

    // Deletes the previous recording, then creates a new empty file named by the stream's kind and
    // writes `firstBytes` (an Ogg stream's header pages) into it. False when it cannot be created.
    bool start(OfflineStreamKind kind, const QByteArray& firstBytes);
    // Appends while a recording is open. A failed write (a full disk) ends the recording.
    void write(const QByteArray& bytes);
    // Ends the recording; the file stays for playing it back.
    void close();
    // Ends the recording and deletes its file.
    void remove();

    bool isOpen() const;
    // The newest recording's file; empty when there is none.
    QString path() const;

private:
    void closeLocked();

    mutable std::mutex FMutex; // a close never cuts a write in progress
    int FFile = -1;
    QString FPath;
};

} // namespace velmaru
