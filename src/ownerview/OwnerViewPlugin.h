#pragma once

#include "ui/board/OwnerView.h"

#include <QObject>

namespace velmaru {

// The plugin's entry: makes owner views on Qt WebEngine.
class OwnerViewPlugin : public QObject, public OwnerViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VELMARU_OWNER_VIEW_FACTORY_IID)
    Q_INTERFACES(velmaru::OwnerViewFactory)

public:
    std::unique_ptr<OwnerView> create(QWidget* parent, OwnerActions actions) override;
};

} // namespace velmaru
