#pragma once

#include <QByteArray>
#include <atomic>

namespace velmaru {

// Keeps the header pages at the start of an Ogg stream (the pages with granule position 0, which
// hold the Vorbis identification, comment and setup headers, or Opus's "OpusHead" and "OpusTags"),
// so that a listener who joins late can be given them before the live pages. Fed on the encoder's
// output thread; read on any thread once complete().
class OggHeaderCapture {
public:
    static constexpr qsizetype kLimit = 65536;

    void feed(const char* data, qsizetype size);
    bool complete() const { return FComplete.load(std::memory_order_acquire); }
    // Valid only once complete().
    const QByteArray& headers() const { return FHeaders; }

private:
    QByteArray FPending; // bytes of pages not yet whole
    QByteArray FHeaders;
    std::atomic<bool> FComplete{false};
};

} // namespace velmaru
