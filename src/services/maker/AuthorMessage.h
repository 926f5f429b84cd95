#pragma once

#include <QByteArray>
#include <QString>

namespace velmaru {

// "一言メッセージ": a short note to the program's author, sent as one GET to the maker's message
// service. The note travels in CP932, form-encoded, with the program's name and version.
QByteArray authorMessageUrl(const QString& note);

} // namespace velmaru
