#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace velmaru {

// A failure of the server connection's socket; the error handler also shows it in the status line.
class SocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text an error shows the user ("Unknown error" for what is no std::exception).
QString errorText(std::exception_ptr error);
bool isSocketError(std::exception_ptr error);

} // namespace velmaru
