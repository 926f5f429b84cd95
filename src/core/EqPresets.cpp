#include "core/EqPresets.h"

#include "core/ProgramFolder.h"

namespace velmaru {
namespace {

QString bandKey(int band) {
    return QString::number(band + 1);
}

} // namespace

EqPresets::EqPresets(QString path) : FPath(std::move(path)) {
    FIni.load(FPath);
}

QStringList EqPresets::names() const {
    return FIni.sections();
}

EqPresets::Gains EqPresets::read(const QString& name) const {
    Gains gains{};
    for (int band = 0; band < Bands; ++band)
        gains[static_cast<std::size_t>(band)] = FIni.readInteger(name, bandKey(band), 0);
    return gains;
}

void EqPresets::write(const QString& name, const Gains& gains) {
    for (int band = 0; band < Bands; ++band)
        FIni.writeInteger(name, bandKey(band), gains[static_cast<std::size_t>(band)]);
}

void EqPresets::erase(const QString& name) {
    FIni.eraseSection(name);
}

SaveResult EqPresets::saveIfWritable() const {
    if (!ProgramFolder::writable())
        return {};
    return FIni.save(FPath);
}

} // namespace velmaru
