#pragma once

#include <QAnyStringView>
#include <QRect>

namespace velmaru {

// Names a freshly made child control, gives it its place in its designed layout and hands it back.
template <typename Widget> Widget* placeControl(Widget* widget, QAnyStringView objectName, QRect geometry) {
    widget->setObjectName(objectName);
    widget->setGeometry(geometry);
    return widget;
}

} // namespace velmaru
