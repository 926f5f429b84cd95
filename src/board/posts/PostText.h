#pragma once

#include <QByteArray>
#include <QString>

namespace velmaru::board {

// Pages are served as UTF-8 and their forms post UTF-8, so a posted field is form-decoded and read as
// UTF-8.
QString formDecodeUtf8(const QByteArray& raw);

// Turns one posted form field into the text stored in the log: form-decoded, then markup characters
// (< > & " ') escaped so that a poster cannot inject markup into everybody's page, then line breaks
// made "<br>" and tabs U+3000, so that a stored field never holds a tab or a line break.
QString decodePostText(const QByteArray& raw);

// Escapes < > & " ' for text placed in HTML content or a quoted attribute.
QString escapeHtml(const QString& text);

} // namespace velmaru::board
