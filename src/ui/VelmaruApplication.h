#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace velmaru {

// The application object. An exception that escapes an event handler is caught here and handed to
// the application error handler instead of ending the program.
class TVelmaruApplication : public QApplication {
    Q_OBJECT

public:
    using ErrorHandler = std::function<void(std::exception_ptr)>;

    TVelmaruApplication(int& argc, char** argv);

    void setErrorHandler(ErrorHandler handler) { FErrorHandler = std::move(handler); }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    ErrorHandler FErrorHandler;
};

} // namespace velmaru
