/*
 * Splits a urlencoded form body into raw name and value pairs, kept in order. It then gives the
 * post's FROM, MAIL and MESSAGE fields in two forms: typedPost only form-decodes them, while
 * storedPost also escapes them for the log.
 */
#include "board/posts/FormFields.h"

#include "board/posts/PostText.h"

namespace velmaru::board {

FormFields::FormFields(const QByteArray& body) {
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        // A pair without "=" keeps its whole text as the name, with an empty value. An empty body
        // yields one field with an empty name.
        if (equals < 0)
            fields_.append({pair, QByteArray()});
        else
            fields_.append({pair.left(equals), pair.mid(equals + 1)});
    }
}

QByteArray FormFields::raw(const QByteArray& name) const {
    for (const Field& field : fields_) {
        // For a repeated name the first occurrence is returned, and later ones are never seen.
        if (field.name.compare(name, Qt::CaseInsensitive) == 0)
            return field.value;
    }
    return QByteArray();
}

PostFields typedPost(const FormFields& form) {
    return {formDecodeUtf8(form.raw("FROM")), formDecodeUtf8(form.raw("MAIL")),
            formDecodeUtf8(form.raw("MESSAGE"))};
}

PostFields storedPost(const FormFields& form) {
    return {decodePostText(form.raw("FROM")), decodePostText(form.raw("MAIL")),
            decodePostText(form.raw("MESSAGE"))};
}

} // namespace velmaru::board
