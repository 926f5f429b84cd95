/*
 * Turns raw form fields into text. formDecodeUtf8 undoes form encoding byte by byte and reads the
 * result as UTF-8, and escapeHtml escapes markup characters. decodePostText chains the two, then
 * flattens line breaks and tabs.
 */
#include "board/posts/PostText.h"

namespace velmaru::board {
namespace {

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    // -1 marks a non-hex character, which lets formDecodeUtf8 leave a malformed escape alone.
    return -1;
}

} // namespace

QString formDecodeUtf8(const QByteArray& raw) {
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '+') {
            bytes.append(' ');
        } else if (c == '%' && i + 2 < raw.size() && hexValue(raw[i + 1]) >= 0 && hexValue(raw[i + 2]) >= 0) {
            bytes.append(static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2])));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    // Bytes are collected first and decoded once, so a multi-byte character spread over several
    // escapes comes out whole.
    return QString::fromUtf8(bytes);
}

QString escapeHtml(const QString& text) {
    QString escaped = text.toHtmlEscaped();
    // toHtmlEscaped leaves the single quote; "&apos;" rather than "&#39;" keeps "#" out of names,
    // where it starts a trip key.
    escaped.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
    return escaped;
}

QString decodePostText(const QByteArray& raw) {
    // Escaping comes before line breaks become "<br>", so the inserted tags are not escaped
    // themselves.
    QString text = escapeHtml(formDecodeUtf8(raw));
    const QString lineBreak = QStringLiteral("<br>");
    // CR LF is replaced before lone CR and LF, so it becomes one "<br>", not two.
    text.replace(QStringLiteral("\r\n"), lineBreak);
    text.replace(QLatin1Char('\r'), lineBreak);
    text.replace(QLatin1Char('\n'), lineBreak);
    text.replace(QLatin1Char('\t'), QChar(0x3000));
    return text;
}

} // namespace velmaru::board
