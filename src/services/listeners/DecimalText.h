#pragma once

#include <QStringView>

#include <optional>

// Numbers in the texts the directory and the streaming servers send: decimal integers, surrounding
// blanks and a sign allowed; anything else is no number.
namespace velmaru {

inline std::optional<int> decimalInteger(QStringView text) {
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

inline int decimalOrZero(QStringView text) {
    return decimalInteger(text).value_or(0);
}

} // namespace velmaru
