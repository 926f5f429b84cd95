#include "core/ServiceConfig.h"

#include <QFile>
#include <QSettings>

namespace velmaru {
namespace {

ServiceConfig currentConfig;

void read(const QSettings& ini, const QString& key, QString& value) {
    const QString text = ini.value(key).toString().trimmed();
    if (!text.isEmpty())
        value = text;
}

} // namespace

ServiceConfig ServiceConfig::load(const QString& path) {
    ServiceConfig config;
    if (!QFile::exists(path))
        return config;
    const QSettings ini(path, QSettings::IniFormat);
    read(ini, QStringLiteral("Directory/StandardServer"), config.DirectoryStandardServer);
    read(ini, QStringLiteral("Directory/Domain"), config.DirectoryDomain);
    read(ini, QStringLiteral("Directory/StatisticsHost"), config.DirectoryStatisticsHost);
    read(ini, QStringLiteral("Directory/DefaultPassword"), config.DirectoryDefaultPassword);
    read(ini, QStringLiteral("Maker/WebHost"), config.MakerWebHost);
    read(ini, QStringLiteral("Maker/MessagePass"), config.MakerMessagePass);
    read(ini, QStringLiteral("Microblog/WebHost"), config.MicroblogWebHost);
    return config;
}

bool ServiceConfig::isPlaceholder(const QString& host) {
    const QString name = host.section(QLatin1Char(':'), 0, 0).toLower();
    return name == u"example" || name.endsWith(u".example");
}

const ServiceConfig& ServiceConfig::current() {
    return currentConfig;
}

void ServiceConfig::setCurrent(const ServiceConfig& config) {
    currentConfig = config;
}

} // namespace velmaru
