#pragma once

#include "core/CancelToken.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmaru {

// The titles of top-level windows of an X display, found by window class. A window's class is its
// WM_CLASS property, whose instance part ("winamp.exe" from `xprop WM_CLASS`) and class part
// ("Winamp.exe") are both accepted, ignoring letter case as window class names are. Windows that a
// window manager has put into frames are found too. Each lookup opens a connection of its own, so a
// worker may look up while the main thread draws.
class X11WindowTitles {
public:
    // The display of the DISPLAY variable unless another is named; none: every title is missing.
    explicit X11WindowTitles(QByteArray displayName = qgetenv("DISPLAY"));

    // The title (at most 1024 characters) of the topmost window of that class, or nothing when
    // there is no display or no such window among the topmost 8,192, or when `cancel` is
    // cancelled: the walk looks at it between batches of windows.
    std::optional<QString> titleOf(const QString& windowClass, const CancelToken& cancel) const;

private:
    QByteArray FDisplayName;
};

} // namespace velmaru
