#include "ui/SettingsFile.h"

#include "core/FormEncoding.h"
#include "core/IniFile.h"
#include "core/Levels.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "ui/FormAdvance.h"
#include "ui/FormEffect.h"
#include "ui/FormGeneral.h"
#include "ui/FormInternal.h"
#include "ui/FormStream.h"
#include "ui/FormTool.h"
#include "ui/PropertyList.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

namespace velmaru {
namespace {

const QString kServer = QStringLiteral("Server");
const QString kMasterVolume = QStringLiteral("MasterVolume");
const QString kProgram = QStringLiteral("Program");
const QString kTwitter = QStringLiteral("Twitter");
const QString kAutoConnect = QStringLiteral("AutoConnect");
const QString kMeta = QStringLiteral("Meta");
const QString kMixing = QStringLiteral("Mixing");
const QString kStream = QStringLiteral("Stream");
const QString kMP3Encode = QStringLiteral("MP3Encode");
const QString kOggEncode = QStringLiteral("OggEncode");
const QString kAACEncode = QStringLiteral("AACEncode");
const QString kInternal = QStringLiteral("InternalSettings");
const QString kLive = QStringLiteral("LiveSettings");
const QString kLiveEq = QStringLiteral("LiveEq");
const QString kLivein = QStringLiteral("Livein");
const QString kEtc = QStringLiteral("ETC");

QString key(const char* name) {
    return QString::fromLatin1(name);
}

// A list selection by its text; a text not in the list leaves the list without a selection.
void selectByText(QComboBox& box, const QString& text) {
    box.setCurrentIndex(box.findText(text));
}

// Slider positions kept negated in the file.
void loadNegated(const IniFile& ini, const QString& section, const QString& name, int fallback,
                 QSlider& slider) {
    slider.setValue(-ini.readInteger(section, name, fallback));
}
void storeNegated(IniFile& ini, const QString& section, const QString& name, const QSlider& slider) {
    ini.writeInteger(section, name, -slider.value());
}

// Gate and limiter: the file holds dB (0 ... -80.0), the slider tenths of a dB below full scale.
void loadThreshold(const IniFile& ini, const QString& name, double fallback, QSlider& slider) {
    slider.setValue(-static_cast<int>(levels::roundEven(ini.readFloat(kLivein, name, fallback) * 10)));
}
void storeThreshold(IniFile& ini, const QString& name, const QSlider& slider) {
    ini.writeFloat(kLivein, name, -slider.value() / 10.0);
}

} // namespace

TSettingsFile::TSettingsFile(QString path, SettingsTargets targets)
    : FPath(std::move(path)), FTargets(targets) {}

void TSettingsFile::LoadSettings() {
    IniFile ini;
    ini.load(FPath);
    convertOldMixingKeys(ini);
    load(ini);
}

void TSettingsFile::convertOldMixingKeys(IniFile& ini) {
    bool converted = false;
    for (const auto& [old, renewed] :
         {std::pair{"Live", "LiveNew"}, std::pair{"Player", "PlayerNew"}, std::pair{"Skype", "SkypeNew"}}) {
        const std::optional<QString> value = ini.value(kMixing, key(old));
        if (!value)
            continue;
        const int oldLevel = ini.readInteger(kMixing, key(old), 0);
        ini.writeInteger(kMixing, key(renewed), static_cast<int>(levels::roundEven(oldLevel * 0.015259)));
        ini.deleteKey(kMixing, key(old));
        converted = true;
    }
    if (converted && ProgramFolder::writable())
        ini.save(FPath);
}

void TSettingsFile::load(const IniFile& ini) {
    TFormGeneral& g = FTargets.General;
    const ServiceConfig& services = ServiceConfig::current();

    g.EditServer->setCurrentText(ini.readString(kServer, kServer, services.DirectoryStandardServer));
    g.SpinPort->setValue(ini.readInteger(kServer, QStringLiteral("Port"), 8000));
    g.setServerType(ini.readInteger(kServer, QStringLiteral("Type"), 0), false);
    const QString password =
        ini.readString(kServer, QStringLiteral("Password"),
                       QString::fromLatin1(base64Encode(services.DirectoryDefaultPassword.toUtf8())));
    g.EditPassword->setText(QString::fromUtf8(base64Decode(password.toLatin1())));

    g.MasterVolumeTrack->setValue(
        static_cast<int>(levels::roundEven(-ini.readFloat(kMasterVolume, QStringLiteral("Level"), 0) * 100)));
    g.SpeedMasterMute->setChecked(ini.readBool(kMasterVolume, QStringLiteral("Mute"), false));

    for (const char* item : {"Title", "Genre", "Explain", "URL", "Mount"})
        g.PropGrid1->setValue(key(item), ini.readString(kProgram, key(item), {}));
    g.PropGrid2->setValue(QStringLiteral("DJ"),
                          ini.readString(kProgram, QStringLiteral("DJ"), QStringLiteral("ベルマルユーザー")));
    g.PropGrid2->setValue(QStringLiteral("Charset"),
                          ini.readString(kProgram, QStringLiteral("Charset"), QStringLiteral("Shift-JIS")));
    for (const char* item : {"ICQ", "AIM", "IRC"})
        g.PropGrid2->setValue(key(item), ini.readString(kProgram, key(item), {}));
    g.CheckPublicServer->setChecked(ini.readBool(kProgram, QStringLiteral("Public"), true));

    TFormAdvance& a = FTargets.Advance;
    a.CheckReconnect->setChecked(ini.readBool(kAutoConnect, QStringLiteral("ReconnectEnable"), false));
    a.SpinReconnect->setValue(ini.readInteger(kAutoConnect, QStringLiteral("ReconnectTime"), 10));

    HeldSettings& held = FTargets.Held;
    a.setMetaSourceIndex(ini.readInteger(kMeta, QStringLiteral("Source"), 0));
    a.ButtonSendMetaAuto->setEnabled(ini.readBool(kMeta, QStringLiteral("AutoSend"), true));
    held.CustomUseURL = ini.readBool(kMeta, QStringLiteral("CustomUseURL"), false);
    held.CustomUseFile = ini.readBool(kMeta, QStringLiteral("CustomUseFile"), false);
    held.CustomUseWindowClass = ini.readBool(kMeta, QStringLiteral("CustomUseWindowClass"), false);
    held.URL = ini.readString(kMeta, QStringLiteral("URL"), {});
    held.File = ini.readString(kMeta, QStringLiteral("File"), {});
    held.WindowClass = ini.readString(kMeta, QStringLiteral("WindowClass"), {});
    held.CustomDisable = ini.readBool(kMeta, QStringLiteral("CustomDisable"), true);

    loadNegated(ini, kMixing, QStringLiteral("LiveNew"), 1000, *a.VolumeLive);
    loadNegated(ini, kMixing, QStringLiteral("PlayerNew"), 500, *a.VolumePlayer);
    loadNegated(ini, kMixing, QStringLiteral("SkypeNew"), 500, *a.VolumeSkype);
    loadNegated(ini, kMixing, QStringLiteral("VMixNew"), 500, *a.VolumeVMix);

    TFormStream& s = FTargets.Stream;
    // A format whose encoder is missing stays unchosen (MP3 then).
    for (const auto& [name, fallback, radio] :
         {std::tuple{"UseMP3", true, s.EncType1}, std::tuple{"UseOgg", false, s.EncType2},
          std::tuple{"UseAAC", false, s.EncType3}}) {
        if (ini.readBool(kStream, key(name), fallback) && radio->isEnabled())
            radio->setChecked(true);
    }
    // One group: of several engines stored as chosen, the last set wins. A missing engine is
    // never chosen.
    for (const auto& [name, button] :
         {std::pair{"MP3UseACM", s.SpeedACM}, std::pair{"MP3UseLame", s.SpeedLame},
          std::pair{"MP3UseGogo", s.SpeedGogo}}) {
        if (ini.readBool(kStream, key(name), button->isEnabled()) && button->isEnabled())
            button->setChecked(true);
    }
    const int acmIndex = ini.readInteger(kStream, QStringLiteral("ACMIndex"), -1);
    if (acmIndex >= 0 && acmIndex < s.ListACM->count())
        s.ListACM->setCurrentRow(acmIndex);
    s.CheckSaveStreamWave->setChecked(ini.readBool(kStream, QStringLiteral("WriteWave"), false));
    s.CheckSaveStreamMP3->setChecked(ini.readBool(kStream, QStringLiteral("WriteEncoded"), false));
    s.EditSaveStream->setText(ini.readString(kStream, QStringLiteral("WriteFolder"), {}));

    s.EncodeChannel->setCurrentIndex(ini.readInteger(kMP3Encode, QStringLiteral("Channel"), 0) != 0 ? 1 : 0);
    selectByText(*s.EncodeBrate, ini.readString(kMP3Encode, QStringLiteral("Bitrate"), QStringLiteral("32")));
    selectByText(*s.EncodeSRate,
                 ini.readString(kMP3Encode, QStringLiteral("SampleRate"), QStringLiteral("22050")));
    s.EncodeUsePsyAnalize->setChecked(ini.readBool(kMP3Encode, QStringLiteral("Phy"), true));
    s.EncodeUseLPF->setChecked(ini.readBool(kMP3Encode, QStringLiteral("LPF"), true));
    s.TrackQuality->setValue(
        static_cast<int>(levels::roundEven(ini.readFloat(kOggEncode, QStringLiteral("Quality"), 0.1) * 100)));
    selectByText(*s.ComboAACBit, ini.readString(kAACEncode, QStringLiteral("Bitrate"), QStringLiteral("48")));
    s.ComboAACType->setCurrentIndex(ini.readInteger(kAACEncode, QStringLiteral("Type"), 0) != 0 ? 1 : 0);

    TFormInternal& i = FTargets.Internal;
    i.SpeedInternalMute->setChecked(ini.readBool(kInternal, QStringLiteral("Mute"), false));
    loadNegated(ini, kInternal, QStringLiteral("PlayerLevel"), 0, *i.IntlPreScrollBar);
    i.InternalVolume->setValue(ini.readInteger(kInternal, QStringLiteral("PlayerListenLevel"), 0));
    loadNegated(ini, kInternal, QStringLiteral("SkypeLevel"), 0, *i.ScrollDest);
    loadNegated(ini, kInternal, QStringLiteral("VMixLevel"), 0, *i.ScrollVMix);
    held.VMixNextNone = ini.readBool(kInternal, QStringLiteral("VMixNextNone"), false);
    held.VMixLastID = ini.readString(kInternal, QStringLiteral("VMixLastID"), {});

    TFormEffect& e = FTargets.Effect;
    e.SpeedLiveMute->setChecked(ini.readBool(kLive, QStringLiteral("Mute"), false));
    loadNegated(ini, kLive, QStringLiteral("LiveLevel"), 0, *e.PreScrollBar);
    e.CheckUseEq->setChecked(ini.readBool(kLive, QStringLiteral("UseEq"), false));
    for (std::size_t band = 0; band < e.EqScrollBar.size(); ++band)
        loadNegated(ini, kLiveEq, QString::number(band + 1), 0, *e.EqScrollBar[band]);

    TFormTool& t = FTargets.Tool;
    t.CheckGate->setChecked(ini.readBool(kLivein, QStringLiteral("UseGate"), false));
    loadThreshold(ini, QStringLiteral("Gate"), -800, *t.TrackGate);
    t.CheckLimitter->setChecked(ini.readBool(kLivein, QStringLiteral("UseLimitter"), false));
    loadThreshold(ini, QStringLiteral("Limitter"), 0, *t.TrackLimitter);

    held.NotVerCheck = ini.readBool(kEtc, QStringLiteral("NotVerCheck"), false);
    held.NaishoCode = ini.readString(kEtc, QStringLiteral("NaishoCode"), {});
    QComboBox& devices = FTargets.DevCombo;
    selectByText(devices, ini.readString(kEtc, QStringLiteral("Device"), devices.currentText()));
    held.Font = FontRecord::fromText(ini.readString(kEtc, QStringLiteral("Font"), {}));
}

void TSettingsFile::store(IniFile& ini) const {
    const TFormGeneral& g = FTargets.General;
    ini.writeString(kServer, kServer, g.EditServer->currentText());
    ini.writeInteger(kServer, QStringLiteral("Port"), g.SpinPort->value());
    ini.writeInteger(kServer, QStringLiteral("Type"), g.serverType());
    ini.writeString(kServer, QStringLiteral("Password"),
                    QString::fromLatin1(base64Encode(g.EditPassword->text().toUtf8())));
    ini.writeFloat(kMasterVolume, QStringLiteral("Level"), -g.MasterVolumeTrack->value() / 100.0);
    ini.writeBool(kMasterVolume, QStringLiteral("Mute"), g.SpeedMasterMute->isChecked());
    for (const char* item : {"Title", "Genre", "Explain", "URL", "Mount"})
        ini.writeString(kProgram, key(item), g.PropGrid1->value(key(item)));
    for (const char* item : {"DJ", "Charset", "ICQ", "AIM", "IRC"})
        ini.writeString(kProgram, key(item), g.PropGrid2->value(key(item)));
    ini.writeBool(kProgram, QStringLiteral("Public"), g.CheckPublicServer->isChecked());
    // The account's live copies are in the preset file; these stay empty.
    for (const char* item :
         {"EncryptedAccessToken", "EncryptedAccessTokenSecret", "TokenFingerPrint", "Opt.Tweet_Template"})
        ini.writeString(kTwitter, key(item), {});

    const TFormAdvance& a = FTargets.Advance;
    ini.writeBool(kAutoConnect, QStringLiteral("ReconnectEnable"), a.CheckReconnect->isChecked());
    ini.writeInteger(kAutoConnect, QStringLiteral("ReconnectTime"), a.SpinReconnect->value());

    const HeldSettings& held = FTargets.Held;
    ini.writeInteger(kMeta, QStringLiteral("Source"), a.metaSourceIndex());
    ini.writeBool(kMeta, QStringLiteral("AutoSend"), a.ButtonSendMetaAuto->isEnabled());
    ini.writeBool(kMeta, QStringLiteral("CustomUseURL"), held.CustomUseURL);
    ini.writeBool(kMeta, QStringLiteral("CustomUseFile"), held.CustomUseFile);
    ini.writeBool(kMeta, QStringLiteral("CustomUseWindowClass"), held.CustomUseWindowClass);
    ini.writeString(kMeta, QStringLiteral("URL"), held.URL);
    ini.writeString(kMeta, QStringLiteral("File"), held.File);
    ini.writeString(kMeta, QStringLiteral("WindowClass"), held.WindowClass);
    ini.writeBool(kMeta, QStringLiteral("CustomDisable"), held.CustomDisable);

    storeNegated(ini, kMixing, QStringLiteral("LiveNew"), *a.VolumeLive);
    storeNegated(ini, kMixing, QStringLiteral("PlayerNew"), *a.VolumePlayer);
    storeNegated(ini, kMixing, QStringLiteral("SkypeNew"), *a.VolumeSkype);
    storeNegated(ini, kMixing, QStringLiteral("VMixNew"), *a.VolumeVMix);

    const TFormStream& s = FTargets.Stream;
    ini.writeBool(kStream, QStringLiteral("UseMP3"), s.EncType1->isChecked());
    ini.writeBool(kStream, QStringLiteral("UseOgg"), s.EncType2->isChecked());
    ini.writeBool(kStream, QStringLiteral("UseAAC"), s.EncType3->isChecked());
    ini.writeBool(kStream, QStringLiteral("MP3UseACM"), s.SpeedACM->isChecked());
    ini.writeBool(kStream, QStringLiteral("MP3UseLame"), s.SpeedLame->isChecked());
    ini.writeBool(kStream, QStringLiteral("MP3UseGogo"), s.SpeedGogo->isChecked());
    ini.writeInteger(kStream, QStringLiteral("ACMIndex"), s.ListACM->currentRow());
    ini.writeBool(kStream, QStringLiteral("WriteWave"), s.CheckSaveStreamWave->isChecked());
    ini.writeBool(kStream, QStringLiteral("WriteEncoded"), s.CheckSaveStreamMP3->isChecked());
    ini.writeString(kStream, QStringLiteral("WriteFolder"), s.EditSaveStream->text());
    ini.writeInteger(kMP3Encode, QStringLiteral("Channel"), s.EncodeChannel->currentIndex());
    ini.writeString(kMP3Encode, QStringLiteral("Bitrate"), s.EncodeBrate->currentText());
    ini.writeString(kMP3Encode, QStringLiteral("SampleRate"), s.EncodeSRate->currentText());
    ini.writeBool(kMP3Encode, QStringLiteral("Phy"), s.EncodeUsePsyAnalize->isChecked());
    ini.writeBool(kMP3Encode, QStringLiteral("LPF"), s.EncodeUseLPF->isChecked());
    ini.writeFloat(kOggEncode, QStringLiteral("Quality"), s.TrackQuality->value() / 100.0);
    ini.writeString(kAACEncode, QStringLiteral("Bitrate"), s.ComboAACBit->currentText());
    ini.writeInteger(kAACEncode, QStringLiteral("Type"), s.ComboAACType->currentIndex());

    const TFormInternal& i = FTargets.Internal;
    ini.writeBool(kInternal, QStringLiteral("Mute"), i.SpeedInternalMute->isChecked());
    storeNegated(ini, kInternal, QStringLiteral("PlayerLevel"), *i.IntlPreScrollBar);
    ini.writeInteger(kInternal, QStringLiteral("PlayerListenLevel"), i.InternalVolume->value());
    storeNegated(ini, kInternal, QStringLiteral("SkypeLevel"), *i.ScrollDest);
    storeNegated(ini, kInternal, QStringLiteral("VMixLevel"), *i.ScrollVMix);
    ini.writeBool(kInternal, QStringLiteral("VMixNextNone"), held.VMixNextNone);
    ini.writeString(kInternal, QStringLiteral("VMixLastID"), held.VMixLastID);

    const TFormEffect& e = FTargets.Effect;
    ini.writeBool(kLive, QStringLiteral("Mute"), e.SpeedLiveMute->isChecked());
    storeNegated(ini, kLive, QStringLiteral("LiveLevel"), *e.PreScrollBar);
    ini.writeBool(kLive, QStringLiteral("UseEq"), e.CheckUseEq->isChecked());
    for (std::size_t band = 0; band < e.EqScrollBar.size(); ++band)
        storeNegated(ini, kLiveEq, QString::number(band + 1), *e.EqScrollBar[band]);

    const TFormTool& t = FTargets.Tool;
    ini.writeBool(kLivein, QStringLiteral("UseGate"), t.CheckGate->isChecked());
    storeThreshold(ini, QStringLiteral("Gate"), *t.TrackGate);
    ini.writeBool(kLivein, QStringLiteral("UseLimitter"), t.CheckLimitter->isChecked());
    storeThreshold(ini, QStringLiteral("Limitter"), *t.TrackLimitter);

    ini.writeBool(kEtc, QStringLiteral("NotVerCheck"), held.NotVerCheck);
    ini.writeString(kEtc, QStringLiteral("NaishoCode"), held.NaishoCode);
    ini.writeString(kEtc, QStringLiteral("Device"), FTargets.DevCombo.currentText());
    ini.writeString(kEtc, QStringLiteral("Font"), held.Font ? held.Font->toText() : QString());
}

IniFile TSettingsFile::merged() const {
    IniFile ini;
    ini.load(FPath);
    store(ini);
    return ini;
}

void TSettingsFile::SaveSettings() {
    if (!ProgramFolder::writable())
        return;
    merged().save(FPath);
}

} // namespace velmaru
