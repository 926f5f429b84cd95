// A listener's post is any body a client sends: the board splits it into fields, decodes and escapes
// them for the log, and carries the typed name and mail back in cookies.
#include "board/posts/BoardCookies.h"
#include "board/posts/FormFields.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A stored field is one line of plain text inside a tab-separated log line and a page.
bool storable(const QString& field) {
    for (const char c : {'\t', '\r', '\n', '<', '>', '"'}) {
        if (field.contains(QLatin1Char(c)))
            return false;
    }
    return true;
}

// A cookie value ends at nothing it carries: no separator, space or line break.
bool cookieSafe(const QByteArray& setCookieValue) {
    const QByteArray value = setCookieValue.left(setCookieValue.indexOf(';'));
    for (const char c : {';', ',', ' ', '\r', '\n', '\0'}) {
        if (value.contains(c))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velmaru::board;
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const FormFields form(body);
    const PostFields stored = storedPost(form);
    if (!storable(stored.name) || !storable(stored.mail) || !storable(stored.message))
        std::abort();

    const PostFields typed = typedPost(form);
    for (const QString& value : {typed.name, typed.mail}) {
        const QByteArray cookie = setCookie("From", value);
        if (!cookieSafe(cookie))
            std::abort();
        // Read back as sent, except the lone U+007F that stands for an empty field.
        const QString back = cookieValue(cookie.left(cookie.indexOf(';')), "From");
        if (back != value && value != QString(QChar(0x7F)))
            std::abort();
    }
    return 0;
}
