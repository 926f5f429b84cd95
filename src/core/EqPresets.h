#pragma once

#include "core/IniFile.h"

#include <QString>
#include <QStringList>
#include <array>

namespace velmaru {

// "Eq.ini": the live equalizer's named presets, one section per preset with keys "1" ... "10"
// holding each band's gain in whole dB (+ is a boost). Held in memory from load to the page's end;
// it reaches the disk only through saveIfWritable().
class EqPresets {
public:
    static constexpr int Bands = 10;
    using Gains = std::array<int, Bands>;

    explicit EqPresets(QString path);

    // The section names, in file order.
    QStringList names() const;
    // A missing key reads as 0 dB.
    Gains read(const QString& name) const;
    // Replaces a preset of the same name.
    void write(const QString& name, const Gains& gains);
    void erase(const QString& name);
    [[nodiscard]] SaveResult saveIfWritable() const;
    QString path() const { return FPath; }

private:
    QString FPath;
    IniFile FIni;
};

} // namespace velmaru
