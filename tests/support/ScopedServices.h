#pragma once

#include "core/MessageCatalogue.h"
#include "core/ServiceConfig.h"

#include <QString>

// Process-wide services a test sets for its own life only: the next test starts from the defaults
// even when this one ends early.
namespace velmaru::test {

// The companions' hosts as `config` says while this object lives.
class ScopedServiceConfig {
public:
    explicit ScopedServiceConfig(const ServiceConfig& config) { ServiceConfig::setCurrent(config); }
    ~ScopedServiceConfig() { ServiceConfig::setCurrent(ServiceConfig{}); }
    ScopedServiceConfig(const ScopedServiceConfig&) = delete;
    ScopedServiceConfig& operator=(const ScopedServiceConfig&) = delete;
};

// The shipped hosts with the one at `member` replaced by a local test server on `port`.
inline ServiceConfig servicesWithLocalHost(QString ServiceConfig::*member, int port) {
    ServiceConfig config;
    config.*member = QStringLiteral("127.0.0.1:%1").arg(port);
    return config;
}

// The program's own message catalogue, installed while this object lives.
class ShippedCatalogue {
public:
    ShippedCatalogue() {
        FCatalogue.load(QStringLiteral(VELMARU_SOURCE_DIR "/data/Messages.ini"));
        MessageCatalogue::install(&FCatalogue);
    }
    ~ShippedCatalogue() { MessageCatalogue::install(nullptr); }
    ShippedCatalogue(const ShippedCatalogue&) = delete;
    ShippedCatalogue& operator=(const ShippedCatalogue&) = delete;

private:
    MessageCatalogue FCatalogue;
};

} // namespace velmaru::test
