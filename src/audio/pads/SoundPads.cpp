/*
 * Drives PadCount pads plus one notice pad, each a PadSource paired with its own playback stream
 * opened on the server. Loading always unloads first, so a failed load leaves the pad empty; play
 * and stop reach the source through the stream's cutOver. Volumes are stored per pad even when
 * empty and handed to the next source built. After close() the server is gone and every load
 * fails.
 */
#include "audio/pads/SoundPads.h"

#include "audio/graph/FileStream.h"
#include "audio/graph/SoundServer.h"
#include "audio/pads/PadSource.h"

#include <algorithm>

namespace velmaru {

SoundPads::SoundPads(const SoundServer* server) : FServer(server) {}

SoundPads::~SoundPads() {
    close();
}

SoundPads::Pad* SoundPads::padAt(int pad) {
    // Pad 1 maps to FPads[0] and pad 10 to FPads[9]; FPads[10], the notice's, lies outside this
    // range.
    return pad >= 1 && pad <= PadCount ? &FPads[static_cast<std::size_t>(pad - 1)] : nullptr;
}

const SoundPads::Pad* SoundPads::padAt(int pad) const {
    return pad >= 1 && pad <= PadCount ? &FPads[static_cast<std::size_t>(pad - 1)] : nullptr;
}

void SoundPads::unload(Pad& pad) {
    // The stream first: once closed it never reads the source again.
    if (pad.output)
        pad.output->close();
    pad.output.reset();
    pad.source.reset();
}

bool SoundPads::load(int number, const QString& path) {
    Pad* pad = padAt(number);
    return pad && loadInto(*pad, path);
}

bool SoundPads::loadInto(Pad& pad, const QString& path) {
    // Unloading before the checks makes any failure below leave the pad empty, as PadPlayer
    // promises.
    unload(pad);
    if (!FServer || path.isEmpty())
        return false;
    std::unique_ptr<FileStream> file = FileStream::open(path.toUtf8().toStdString());
    if (!file)
        return false;
    // Built with the pad's stored gain, so a volume set before loading applies from the first
    // byte.
    auto source = std::make_shared<PadSource>(std::move(file), pad.gain);
    pad.output = FServer->openPlayback(source);
    if (!pad.output)
        return false;
    // Stored only once the stream is open, so a set source always has an output; play, stop and
    // playNotice rely on that.
    pad.source = std::move(source);
    return true;
}

bool SoundPads::playNotice(const QString& path) {
    Pad& notice = FPads.back();
    // Reloads when the path changed or the last load failed; the notice plays at the file's own
    // level rather than the pads' default 0.5.
    if (path != FNoticePath || !notice.source) {
        FNoticePath = path;
        notice.gain = 1.0f;
        if (!loadInto(notice, path))
            return false;
    }
    notice.output->cutOver([&source = *notice.source] { source.play(); });
    return true;
}

void SoundPads::play(int number) {
    if (Pad* pad = padAt(number); pad && pad->source)
        pad->output->cutOver([&source = *pad->source] { source.play(); });
}

void SoundPads::stop(int number) {
    if (Pad* pad = padAt(number); pad && pad->source)
        pad->output->cutOver([&source = *pad->source] { source.stop(); });
}

void SoundPads::setVolume(int number, double volume) {
    Pad* pad = padAt(number);
    if (!pad)
        return;
    // 1.5 becomes 1.0 and -0.2 becomes 0.0; kept even on an empty pad for later loads.
    pad->gain = static_cast<float>(std::clamp(volume, 0.0, 1.0));
    if (pad->source)
        pad->source->setGain(pad->gain);
}

bool SoundPads::loaded(int number) const {
    const Pad* pad = padAt(number);
    return pad && pad->source;
}

bool SoundPads::playing(int number) const {
    const Pad* pad = padAt(number);
    return pad && pad->source && pad->source->playing();
}

void SoundPads::close() {
    for (Pad& pad : FPads)
        unload(pad);
    // With no server, loadInto returns false, so later loads do nothing.
    FServer = nullptr;
}

} // namespace velmaru
