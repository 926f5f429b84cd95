#include "core/TextCodec.h"

#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <memory>

namespace velmaru::cp932 {
namespace {

struct IconvCloser {
    void operator()(iconv_t cd) const { iconv_close(cd); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

IconvHandle openConverter(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes), so that a character
// iconv refuses is skipped whole.
int utf8SequenceLength(unsigned char lead) {
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

// Runs the whole input through iconv; on an invalid or unconvertible sequence it appends
// `replacement` and skips `skip(byte)` input bytes.
template <typename Skip>
QByteArray convert(iconv_t cd, const QByteArray& input, const QByteArray& replacement, Skip skip) {
    QByteArray out;
    out.reserve(input.size() * 2 + 16);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<qsizetype>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1) || errno == E2BIG)
            continue;
        // EILSEQ or EINVAL (truncated tail): replace and step over.
        out.append(replacement);
        const size_t step = std::min<size_t>(inLeft, skip(static_cast<unsigned char>(*in)));
        in += step;
        inLeft -= step;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

} // namespace

QString decode(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return {};
    IconvHandle cd = openConverter("UTF-8", "CP932");
    if (!cd)
        return QString::fromLatin1(bytes);
    return QString::fromUtf8(
        convert(cd.get(), bytes, QByteArrayLiteral("\xEF\xBF\xBD"), [](unsigned char) { return 1; }));
}

QByteArray encode(const QString& text) {
    if (text.isEmpty())
        return {};
    IconvHandle cd = openConverter("CP932", "UTF-8");
    if (!cd)
        return text.toLatin1();
    return convert(cd.get(), text.toUtf8(), QByteArrayLiteral("?"), utf8SequenceLength);
}

} // namespace velmaru::cp932

namespace velmaru::cp932 {

bool isMultiByteUtf8(const QByteArray& bytes) {
    const bool multiByte = std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; });
    if (!multiByte)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    return !decoded.isEmpty() && !utf8.hasError();
}

} // namespace velmaru::cp932
