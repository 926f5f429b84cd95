#include "ui/VelmaruApplication.h"

#include <QMessageBox>

namespace velmaru {

TVelmaruApplication::TVelmaruApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TVelmaruApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (FErrorHandler) {
            FErrorHandler(std::current_exception());
        } else {
            QMessageBox::critical(nullptr, applicationName(), QStringLiteral("Unexpected error"));
        }
        return false;
    }
}

} // namespace velmaru
