#include "core/SoundBoardFile.h"

#include <QDir>
#include <QDirIterator>
#include <QtEndian>
#include <algorithm>

namespace velmaru {
namespace {

const QString kSoundSection = QStringLiteral("Sound");
const QString kOtherSection = QStringLiteral("Other");
const QString kUseHotKey = QStringLiteral("UseHotKey");
constexpr int kNameOffset = 2;
constexpr int kVolumeOffset = kNameOffset + SoundBoardFile::MaxNameLength * 2;

} // namespace

QByteArray SoundBoardFile::encode(const SoundPadRecord& record) {
    QByteArray bytes(RecordBytes, '\0');
    auto* data = reinterpret_cast<uchar*>(bytes.data());
    qToLittleEndian<quint16>(record.hotKey, data);
    if (fits(record.fileName))
        for (int i = 0; i < record.fileName.size(); ++i)
            qToLittleEndian<quint16>(record.fileName.at(i).unicode(), data + kNameOffset + 2 * i);
    qToLittleEndian<quint16>(static_cast<quint16>(std::clamp(record.volume, 0, 100)), data + kVolumeOffset);
    return bytes;
}

std::optional<SoundPadRecord> SoundBoardFile::decode(const QByteArray& record) {
    if (record.size() != RecordBytes)
        return std::nullopt;
    const auto* data = reinterpret_cast<const uchar*>(record.constData());
    SoundPadRecord pad;
    pad.hotKey = qFromLittleEndian<quint16>(data);
    for (int i = 0; i < MaxNameLength; ++i) {
        const quint16 unit = qFromLittleEndian<quint16>(data + kNameOffset + 2 * i);
        if (unit == 0)
            break;
        pad.fileName.append(QChar(unit));
    }
    pad.volume = std::min<int>(qFromLittleEndian<quint16>(data + kVolumeOffset), 100);
    return pad;
}

QString SoundBoardFile::toHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

std::optional<QByteArray> SoundBoardFile::fromHex(const QString& text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    const bool allHex = std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
    if (!allHex)
        return std::nullopt;
    return QByteArray::fromHex(text.toLatin1());
}

SoundBoardFile SoundBoardFile::read(const IniFile& ini) {
    SoundBoardFile file;
    for (int pad = 1; pad <= PadCount; ++pad) {
        const std::optional<QString> value = ini.value(kSoundSection, QString::number(pad));
        if (!value)
            continue;
        if (const std::optional<QByteArray> bytes = fromHex(value->trimmed()))
            file.pads[static_cast<std::size_t>(pad - 1)] = decode(*bytes);
    }
    file.useHotKey = ini.readBool(kOtherSection, kUseHotKey, false);
    return file;
}

void SoundBoardFile::write(IniFile& ini) const {
    for (int pad = 1; pad <= PadCount; ++pad)
        if (const auto& record = pads[static_cast<std::size_t>(pad - 1)])
            ini.writeString(kSoundSection, QString::number(pad), toHex(encode(*record)));
    ini.writeBool(kOtherSection, kUseHotKey, useHotKey);
}

QStringList findSoundFiles(const QString& folder) {
    const QDir root(folder);
    QStringList files;
    QDirIterator found(
        folder,
        {QStringLiteral("*.mp3"), QStringLiteral("*.m4a"), QStringLiteral("*.wav"), QStringLiteral("*.ogg")},
        QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext())
        files.append(root.relativeFilePath(found.next()));
    files.sort(Qt::CaseInsensitive);
    return files;
}

} // namespace velmaru
