#include "core/MessageCatalogue.h"

#include "core/TextCodec.h"

#include <QFile>
#include <QRegularExpression>
#include <atomic>

namespace velmaru {
namespace {

std::atomic<const MessageCatalogue*> installedCatalogue{nullptr};

} // namespace

void MessageCatalogue::load(const QString& path) {
    FLines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    *this = fromText(cp932::decode(file.readAll()));
}

MessageCatalogue MessageCatalogue::fromText(const QString& text) {
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    MessageCatalogue catalogue;
    catalogue.FLines = text.split(lineBreak);
    return catalogue;
}

QString MessageCatalogue::lookup(QStringView key) const {
    for (const QString& line : FLines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        if (QStringView(line).left(equals).compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1);
    }
    return {};
}

const MessageCatalogue& MessageCatalogue::instance() {
    static const MessageCatalogue empty;
    const MessageCatalogue* current = installedCatalogue.load(std::memory_order_acquire);
    return current ? *current : empty;
}

void MessageCatalogue::install(const MessageCatalogue* catalogue) {
    installedCatalogue.store(catalogue, std::memory_order_release);
}

QString message(QStringView key) {
    return MessageCatalogue::instance().lookup(key);
}

} // namespace velmaru
