#include "ui/dialogs/SaveFailureNotice.h"

#include "core/MessageCatalogue.h"

#include <QFileInfo>
#include <QMessageBox>

namespace velmaru {

void reportFailedSave(QWidget* parent, const QString& path, const SaveResult& result) {
    if (!result.failed())
        return;
    QMessageBox::warning(parent, message(u"MSG_ERROR"),
                         message(u"MSG_SAVE_FAILED").arg(QFileInfo(path).fileName(), result.error));
}

} // namespace velmaru
