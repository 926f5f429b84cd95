#include "ui/MainWindow.h"
#include "ui/VelmaruApplication.h"
#include "ui/dialogs/DialogException.h"
#include "ui/dialogs/DialogSplash.h"

#include <memory>

int main(int argc, char** argv) {
    velmaru::TVelmaruApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("ベルマル"));
    app.setQuitOnLastWindowClosed(false); // the main window's close decides

    std::unique_ptr<velmaru::MainWindow> mainWindow;
    {
        velmaru::TDialogSplash splash;
        splash.show();
        QCoreApplication::processEvents();
        mainWindow = std::make_unique<velmaru::MainWindow>();
    }
    app.setErrorHandler(
        [&mainWindow](std::exception_ptr error) { mainWindow->ApplicationEvents1Exception(error); });
    mainWindow->show();
    return app.exec();
}
