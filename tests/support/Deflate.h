#pragma once

// Compressed bodies for the companions' tests: what a server sends with or without a
// Content-Encoding header.
#include <QByteArray>
#include <zlib.h>

namespace velmaru::test {

enum class Wrapper { Gzip, Zlib };

inline QByteArray compress(const QByteArray& plain, Wrapper wrapper = Wrapper::Gzip) {
    z_stream stream{};
    deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, wrapper == Wrapper::Gzip ? 15 + 16 : 15, 8,
                 Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&stream, uLong(plain.size()))) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    stream.avail_in = uInt(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

} // namespace velmaru::test
