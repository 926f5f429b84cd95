#pragma once

#include "ui/pages/FormPanel.h"

#include <QPointer>
#include <QWidget>

namespace velmaru {

// A setting page: docked into its panel of the main window, or floating as a window of its own.
// Closing it while it floats asks the main window to dock it back. Return presses the focused
// button, as Space does, so that a page is operated with Tab and Return alone.
class TPageForm : public QWidget {
    Q_OBJECT

public:
    TPageForm(const QString& objectName, const QString& caption, QWidget* parent = nullptr);

    // The panel the page belongs in, set when it is first docked.
    TFormPanel* homePanel() const { return FHomePanel; }
    void setHomePanel(TFormPanel* panel) { FHomePanel = panel; }

    bool floating() const { return isWindow(); }

Q_SIGNALS:
    // Delivered queued: the main window docks the page after its close has finished.
    void closedWhileFloating(velmaru::TPageForm* page);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<TFormPanel> FHomePanel;
};

} // namespace velmaru
