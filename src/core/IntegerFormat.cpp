#include "core/IntegerFormat.h"

#include <algorithm>

namespace velmaru {

QString formatIntegers(const QString& format, std::initializer_list<qint64> values) {
    QString out;
    const auto* next = values.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        const bool zeroPadded = j < format.size() && format[j] == QLatin1Char('0');
        int width = 0;
        while (j < format.size() && format[j].isDigit() && format[j].unicode() < 0x80 && width < 100)
            width = width * 10 + (format[j++].unicode() - u'0');
        if (j >= format.size() || format[j] != QLatin1Char('d')) {
            out += format[i]; // not a conversion of ours: the text stays as written
            continue;
        }
        if (next != values.end()) {
            const qint64 value = *next++;
            QString digits = QString::number(value);
            const QString sign = value < 0 ? QString(digits.front()) : QString();
            digits.remove(0, sign.size());
            const qsizetype padding = std::max<qsizetype>(0, width - sign.size() - digits.size());
            out += zeroPadded ? sign + QString(padding, QLatin1Char('0')) + digits
                              : QString(padding, QLatin1Char(' ')) + sign + digits;
        }
        i = j;
    }
    return out;
}

} // namespace velmaru
