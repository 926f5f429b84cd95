#include "core/Errors.h"

namespace velmaru {

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

bool isSocketError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SocketError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace velmaru
