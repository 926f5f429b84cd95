#pragma once

#include <QString>
#include <QtGlobal>

namespace velmaru {

// Access tokens are stored scrambled with a key tied to this machine, so that a preset file carried
// to another computer does not carry a usable account with it. These two values only make the key
// differ from a bare machine id; they are not secrets.
inline constexpr quint32 TokenKeyMix = 0x5EC7A94Bu;
inline constexpr QStringView TokenKeySuffix = u"-VelmaruTokenKey";
inline constexpr QStringView DefaultMachineIdPath = u"/etc/machine-id";

// The per-machine key text: the first eight hexadecimal digits of the machine id (0 when the file is
// missing or unreadable) mixed with TokenKeyMix, as eight upper-case digits, followed by the suffix.
QString tokenKeyText(const QString& machineIdPath = DefaultMachineIdPath.toString());

// Scrambles (DecodeMode false: UTF-16 units XOR a mask from the MD5 of the key text, little-endian
// bytes, Base64) or unscrambles (DecodeMode true: the reverse; an odd final byte is ignored).
QString CryptTokenKey(const QString& text, bool DecodeMode);
QString CryptTokenKey(const QString& text, bool DecodeMode, const QString& machineIdPath);

} // namespace velmaru
