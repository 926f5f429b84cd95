#include "ui/board/OwnerViewLoader.h"

#include "ui/board/OwnerView.h"

#include <QCoreApplication>
#include <QPluginLoader>

namespace velmaru {

OwnerViewFactory* ownerViewFactory(QString* error) {
    static QPluginLoader loader(QCoreApplication::applicationDirPath() +
                                QStringLiteral("/velmaru_owner_view.so"));
    auto* factory = qobject_cast<OwnerViewFactory*>(loader.instance());
    if (!factory && error)
        *error = loader.errorString();
    return factory;
}

} // namespace velmaru
