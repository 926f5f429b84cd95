#include "core/PresetStore.h"

#include "core/MessageCatalogue.h"
#include "core/ProgramFolder.h"
#include "core/ServiceConfig.h"
#include "core/TextCodec.h"

#include <QStringDecoder>

#include <array>

namespace velmaru {
namespace {

struct TextKey {
    QStringView key;
    QString TweetAccount::*field;
};

const std::array<TextKey, 11> TweetKeys{{
    {u"TwEncryptedAccessToken", &TweetAccount::TwEncryptedAccessToken},
    {u"TwEncryptedAccessTokenSecret", &TweetAccount::TwEncryptedAccessTokenSecret},
    {u"TwUserID", &TweetAccount::TwUserID},
    {u"TwScreenName", &TweetAccount::TwScreenName},
    {u"TwLoginDate", &TweetAccount::TwLoginDate},
    {u"TwTokenFingerPrint", &TweetAccount::TwTokenFingerPrint},
    {u"Opt.AutoTweetOnStart", &TweetAccount::AutoTweetOnStart},
    {u"Opt.ConfirmBeforePost", &TweetAccount::ConfirmBeforePost},
    {u"Opt.TonraTweetType", &TweetAccount::TonraTweetType},
    {u"Opt.TweetDelay", &TweetAccount::TweetDelay},
    {u"Opt.Tweet_Template", &TweetAccount::TweetTemplate},
}};

struct FlagKey {
    QStringView key;
    bool PresetGroups::*flag;
};

const std::array<FlagKey, 6> FlagKeys{{
    {u"UseServer", &PresetGroups::Server},
    {u"UseVolume", &PresetGroups::Volume},
    {u"UseProgram", &PresetGroups::Program},
    {u"UseTonra", &PresetGroups::Tonra},
    {u"UseShout", &PresetGroups::Shout},
    {u"UseTwitter", &PresetGroups::Twitter},
}};

struct ProgramKey {
    QStringView key;
    QString ProgramPreset::*field;
};

const std::array<ProgramKey, 5> ProgramTextKeys{{
    {u"Title", &ProgramPreset::Title},
    {u"Genre", &ProgramPreset::Genre},
    {u"Explain", &ProgramPreset::Explain},
    {u"URL", &ProgramPreset::URL},
    {u"Mount", &ProgramPreset::Mount},
}};

const std::array<ProgramKey, 3> ShoutKeys{{
    {u"ICQ", &ProgramPreset::ICQ},
    {u"AIM", &ProgramPreset::AIM},
    {u"IRC", &ProgramPreset::IRC},
}};

QString key(QStringView name) {
    return name.toString();
}

// The DJ name is stored as Base64 of its UTF-8 bytes. Text that is not Base64 is taken as it stands;
// bytes that are not UTF-8 come from older files written in CP932.
QString decodeDj(const QString& stored) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return stored;
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString name = utf8.decode(*decoded);
    return utf8.hasError() ? cp932::decode(*decoded) : name;
}

QString encodeDj(const QString& name) {
    return QString::fromLatin1(name.toUtf8().toBase64());
}

} // namespace

QString defaultDjName() {
    return QStringLiteral("ベルマルユーザー");
}

TweetAccount TweetAccount::defaults() {
    TweetAccount account;
    account.TweetTemplate = message(u"MSG_TWEETTEMPLATE");
    return account;
}

PresetStore::PresetStore(QString path) : FPath(std::move(path)) {
    FIni.load(FPath);
}

ProgramPreset PresetStore::read(const QString& name) const {
    ProgramPreset p;
    for (const FlagKey& f : FlagKeys)
        p.Use.*f.flag = FIni.readBool(name, key(f.key), p.Use.*f.flag);

    p.Server = FIni.readString(name, key(u"Server"), ServiceConfig::current().DirectoryStandardServer);
    p.Port = FIni.readInteger(name, key(u"Port"), p.Port);
    p.Type = FIni.readInteger(name, key(u"Type"), p.Type);

    p.Volume = FIni.readFloat(name, key(u"Volume"), p.Volume);
    p.Mute = FIni.readBool(name, key(u"Mute"), p.Mute);

    for (const ProgramKey& k : ProgramTextKeys)
        p.*k.field = FIni.readString(name, key(k.key), p.*k.field);
    p.PublicServer = FIni.readBool(name, key(u"PublicServer"), p.PublicServer);

    if (const std::optional<QString> dj = FIni.value(name, key(u"DJ")))
        p.DJ = decodeDj(*dj);
    p.Charset = FIni.readString(name, key(u"Charset"), p.Charset);

    for (const ProgramKey& k : ShoutKeys)
        p.*k.field = FIni.readString(name, key(k.key), p.*k.field);

    for (const TextKey& k : TweetKeys)
        p.Tweet.*k.field = FIni.readString(name, key(k.key), p.Tweet.*k.field);
    return p;
}

void PresetStore::write(const QString& name, const ProgramPreset& p) {
    FIni.eraseSection(name);
    for (const FlagKey& f : FlagKeys)
        FIni.writeBool(name, key(f.key), p.Use.*f.flag);

    if (p.Use.Server) {
        FIni.writeString(name, key(u"Server"), p.Server);
        FIni.writeInteger(name, key(u"Port"), p.Port);
        FIni.writeInteger(name, key(u"Type"), p.Type);
    }
    if (p.Use.Volume) {
        FIni.writeFloat(name, key(u"Volume"), p.Volume);
        FIni.writeBool(name, key(u"Mute"), p.Mute);
    }
    if (p.Use.Program) {
        for (const ProgramKey& k : ProgramTextKeys)
            FIni.writeString(name, key(k.key), p.*k.field);
        FIni.writeBool(name, key(u"PublicServer"), p.PublicServer);
    }
    if (p.Use.Tonra) {
        FIni.writeString(name, key(u"DJ"), encodeDj(p.DJ));
        FIni.writeString(name, key(u"Charset"), p.Charset);
    }
    if (p.Use.Shout) {
        for (const ProgramKey& k : ShoutKeys)
            FIni.writeString(name, key(k.key), p.*k.field);
    }
    if (p.Use.Twitter) {
        for (const TextKey& k : TweetKeys)
            FIni.writeString(name, key(k.key), p.Tweet.*k.field);
    }
}

void PresetStore::erase(const QString& name) {
    FIni.eraseSection(name);
}

SaveResult PresetStore::saveIfWritable() const {
    if (!ProgramFolder::writable())
        return {};
    return FIni.save(FPath);
}

} // namespace velmaru
