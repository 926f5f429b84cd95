#pragma once

#include "core/ControlSpans.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"

#include <QString>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// The one mechanism behind every settings file of the program ("settings.ini", "bbs.ini"): a table
// of keys, each with its section, its default and its conversion, drives both reading and writing, so
// a key is spelled once.
namespace velmaru {

// One key of a settings file: where it lives, and how the file's text becomes the value the program
// holds (in a struct of type Values) and back.
template <typename Values> struct TableKey {
    QString section;
    QString key;
    std::function<void(const IniFile&, Values&)> load;
    std::function<void(IniFile&, const Values&)> store;
};
template <typename Values> using KeyTable = std::vector<TableKey<Values>>;

// Every key of the table from `ini`; a missing key or an unreadable number gives the table's default.
template <typename Values> Values readTable(const IniFile& ini, const KeyTable<Values>& table) {
    Values values;
    for (const TableKey<Values>& row : table)
        row.load(ini, values);
    return values;
}

// Every key of the table into `ini`; other sections and keys stay as they are.
template <typename Values>
void writeTable(IniFile& ini, const Values& values, const KeyTable<Values>& table) {
    for (const TableKey<Values>& row : table)
        row.store(ini, values);
}

// How a value the program holds is kept in the file. `read` gets the fallback in the program's units
// and answers in them too.
template <typename Value> struct Conversion {
    Value (*read)(const IniFile& ini, const QString& section, const QString& key, const Value& fallback);
    void (*write)(IniFile& ini, const QString& section, const QString& key, const Value& value);
};

namespace conversions {

inline const Conversion<QString> text{
    [](const IniFile& ini, const QString& s, const QString& k, const QString& fallback) {
        return ini.readString(s, k, fallback);
    },
    [](IniFile& ini, const QString& s, const QString& k, const QString& v) { ini.writeString(s, k, v); }};

inline const Conversion<int> integer{
    [](const IniFile& ini, const QString& s, const QString& k, const int& fallback) {
        return ini.readInteger(s, k, fallback);
    },
    [](IniFile& ini, const QString& s, const QString& k, const int& v) { ini.writeInteger(s, k, v); }};

inline const Conversion<bool> flag{
    [](const IniFile& ini, const QString& s, const QString& k, const bool& fallback) {
        return ini.readBool(s, k, fallback);
    },
    [](IniFile& ini, const QString& s, const QString& k, const bool& v) { ini.writeBool(s, k, v); }};

} // namespace conversions

// A key of the table. `access` gives the value's place in Values for reading and writing alike;
// `fallback` is the default, or a function that gives it; numbers read are kept inside `span`.
template <typename Values, typename Value, typename Access, typename Fallback>
TableKey<Values> tableKey(const char* section, const char* key, Access access,
                          const Conversion<Value>& conversion, Fallback fallback, Span span = {}) {
    TableKey<Values> row{QString::fromLatin1(section), QString::fromLatin1(key), {}, {}};
    row.load = [section = row.section, key = row.key, access, conversion, fallback, span](const IniFile& ini,
                                                                                          Values& values) {
        Value initial;
        if constexpr (std::is_invocable_v<Fallback>)
            initial = fallback();
        else
            initial = Value(fallback);
        Value value = conversion.read(ini, section, key, initial);
        if constexpr (std::is_same_v<Value, int> || std::is_same_v<Value, std::optional<int>>)
            value = span.clamp(value);
        access(values) = std::move(value);
    };
    row.store = [section = row.section, key = row.key, access, conversion](IniFile& ini,
                                                                           const Values& values) {
        conversion.write(ini, section, key, access(values));
    };
    return row;
}

// A settings file read whole, changed and written back whole, so keys it does not know survive.
template <typename Values> class TableFile {
public:
    // `upgrade` rewrites keys of older versions before anything is read, and says whether it did.
    using Upgrade = std::function<bool(IniFile&)>;

    TableFile(QString path, const KeyTable<Values>& table, Upgrade upgrade = {})
        : FPath(std::move(path)), FTable(table), FUpgrade(std::move(upgrade)) {}

    // A missing or unreadable file gives every key its default. Upgraded keys are written back at
    // once when the program folder is writable.
    Values load() const {
        IniFile ini;
        ini.load(FPath);
        // A failed rewrite keeps the old file; the upgraded keys then live in memory until exit.
        if (FUpgrade && FUpgrade(ini) && ProgramFolder::writable())
            (void)ini.save(FPath);
        return readTable(ini, FTable);
    }

    // Does nothing unless the program folder passed its write test.
    [[nodiscard]] SaveResult save(const Values& values) const {
        if (!ProgramFolder::writable())
            return {};
        return merged(values).save(FPath);
    }

    // The file as save() would write it.
    IniFile merged(const Values& values) const {
        IniFile ini;
        ini.load(FPath);
        writeTable(ini, values, FTable);
        return ini;
    }

private:
    QString FPath;
    const KeyTable<Values>& FTable;
    Upgrade FUpgrade;
};

} // namespace velmaru
