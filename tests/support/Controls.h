#pragma once

#include <QObject>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace velmaru::test {

// Thrown after the failure is recorded, so that a missing control ends its test instead of the
// whole run.
struct MissingControl : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The control of type W named `name` under `root`: tests reach controls by their object names
// only, the names every window keeps.
template <class W> W* control(const QObject* root, const char* name) {
    W* found = root->findChild<W*>(QLatin1String(name));
    if (!found) {
        ADD_FAILURE() << "no control \"" << name << "\" of the asked type under \""
                      << root->objectName().toStdString() << "\"";
        throw MissingControl(std::string("missing control ") + name);
    }
    return found;
}

} // namespace velmaru::test
