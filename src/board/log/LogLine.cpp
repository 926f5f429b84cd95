#include "board/log/LogLine.h"

namespace velmaru::board {

QString headerLine(const QString& title) {
    return QStringLiteral("0\t") + title + QStringLiteral("\tReserved\tReserved\t0\tID");
}

QString deletedLine(int number) {
    return QString::number(number) + QLatin1Char('\t');
}

QStringList splitLogLine(const QString& line) {
    QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

} // namespace velmaru::board
