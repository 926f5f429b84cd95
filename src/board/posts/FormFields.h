#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace velmaru::board {

// A form body (application/x-www-form-urlencoded) split at every "&" into name=value pairs; values
// stay raw (still form-encoded) until the caller decodes them.
class FormFields {
public:
    explicit FormFields(const QByteArray& body);

    // The raw value of the first field of that name, compared without letter case; empty when none.
    QByteArray raw(const QByteArray& name) const;

private:
    struct Field {
        QByteArray name;
        QByteArray value;
    };
    QList<Field> fields_;
};

// The three fields of a post.
struct PostFields {
    QString name;
    QString mail;
    QString message;
};

// As typed: form-decoded only, for cookies and the owner's remembered name.
PostFields typedPost(const FormFields& form);
// As stored in the log: decoded and escaped (see decodePostText).
PostFields storedPost(const FormFields& form);

} // namespace velmaru::board
