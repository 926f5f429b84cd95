#pragma once

#include <stdexcept>

namespace velmaru {

// A failure of the server connection's socket; the error handler also shows it in the status line.
class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace velmaru
