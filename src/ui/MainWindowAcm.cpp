// The in-process MP3 encoder: its profile list on the stream page and its part of a broadcast.
#include "ui/MainWindow.h"

#include "audio/MessageNumbers.h"
#include "audio/ThreadSyncs.h"
#include "core/MessageCatalogue.h"
#include "encoding/ACMEnc.h"
#include "encoding/BroadcastOutput.h"
#include "ui/DialogACMMP3.h"
#include "ui/FormStream.h"

#include <QMessageBox>
#include <QToolButton>

namespace velmaru {

void TForm1::createInProcessEncoder() {
    ACM = std::make_unique<TACMEnc>();
    if (!ACM->GetLoaded())
        return;
    FEnableEncode.include(TCurrentMode::cmACM);
    FAcmProfiles = ACM->GetProfiles();
    QStringList names;
    for (int i = 0; i < ACM->GetProfileCount(); ++i)
        names.append(ACM->GetProfileName(i));
    FormStream->setAcmProfiles(names, ACM->IndexOfBitrate(48));
    // Its output arrives on the relay thread, like a child encoder's on its reader thread.
    ACM->setOnEncoded([](const std::uint8_t* encoded, std::size_t bytes) {
        TThreadSyncs::postCopy(msg::Mp3Encoding, encoded, bytes);
    });
    DialogACMMP3 = std::make_unique<TDialogACMMP3>(this);
    connect(FormStream, &TFormStream::acmChangeRequested, DialogACMMP3.get(), &QDialog::exec);
}

bool TForm1::startInProcessEncoder(const EncoderPlan& plan) {
    ACM->setDestinationProfile(*plan.acmProfile);
    if (ACM->QuerySettings() < 0) {
        QMessageBox::critical(this, message(u"MSG_ERROR"), message(u"MSG_INVALID_QUERY"));
        ManualDisconnect = true;
        FinalBroadcast();
        return false;
    }
    ACM->Execute();
    TACMEnc* encoder = ACM.get();
    FOutput->attach(
        nullptr,
        [encoder](const std::uint8_t* block, std::size_t bytes) { encoder->WriteBuffer(block, bytes); },
        WaveLog.get());
    return true;
}

void TForm1::stopInProcessEncoder() {
    // The relay thread no longer feeds it (the output was detached): the last frames can go.
    if (CurrentEncode == TCurrentMode::cmACM && ACM && ACM->isEncoding())
        ACM->flush();
}

} // namespace velmaru
