#pragma once

// Sets an environment variable for one scope and puts back what was there.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace velmaru::test {

class ScopedEnvironment {
public:
    // `value` none: the variable is removed for the scope.
    ScopedEnvironment(const char* name, std::optional<QByteArray> value) : FName(name) {
        if (qEnvironmentVariableIsSet(name))
            FPrevious = qgetenv(name);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    ~ScopedEnvironment() {
        if (FPrevious)
            qputenv(FName, *FPrevious);
        else
            qunsetenv(FName);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* FName;
    std::optional<QByteArray> FPrevious;
};

} // namespace velmaru::test
