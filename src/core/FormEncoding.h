#pragma once

#include <QByteArray>

namespace velmaru {

// Form-encoding of one URL query value: ASCII letters, digits and ! $ ' ( ) * - . _ @ stay, a space
// becomes "+", every other byte becomes "%" and two lower-case hexadecimal digits. The caller picks
// the text encoding of the bytes.
QByteArray formEncode(const QByteArray& bytes);

// MIME Base64; decoding skips line breaks and other characters outside the alphabet.
QByteArray base64Encode(const QByteArray& bytes);
QByteArray base64Decode(const QByteArray& text);

} // namespace velmaru
