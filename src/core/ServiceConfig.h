#pragma once

#include <QString>

namespace velmaru {

// Hosts and the default password of the remote services, read from "Services.ini" in the program
// folder so that no host is written into the code. Missing keys keep the shipped defaults.
struct ServiceConfig {
    QString DirectoryStandardServer = QStringLiteral("std1.tonra.example");
    QString DirectoryDomain = QStringLiteral("tonra.example");
    QString DirectoryStatisticsHost = QStringLiteral("stats.tonra.example");
    QString DirectoryDefaultPassword = QStringLiteral("qumbe");
    QString MakerWebHost = QStringLiteral("www.velmaru.example");
    // The access value the maker's message service expects with every note.
    QString MakerMessagePass = QStringLiteral("msgpass1");
    QString MicroblogWebHost = QStringLiteral("twitter.example");

    static ServiceConfig load(const QString& path);
    // A host under the reserved "example" domain (optionally with ":port") names no real server:
    // the shipped placeholders are never asked.
    static bool isPlaceholder(const QString& host);

    // The process-wide configuration, read once at start-up.
    static const ServiceConfig& current();
    static void setCurrent(const ServiceConfig& config);
};

} // namespace velmaru
