/*
 * Maps each BoardSettings field to a section and key of its settings file, together with the
 * field's conversion and default, and hands that table to TableFile. The table is built once, on
 * first use, and every BoardSettingsFile shares it.
 */
#include "board/BoardSettings.h"

#include <utility>

namespace velmaru::board {
namespace {

// Gives an accessor that returns a reference to the chosen field of whatever settings object it is
// passed, const or not, so one table entry can both read and write the field.
template <typename Value> auto member(Value BoardSettings::*field) {
    return [field](auto& settings) -> auto& {
        return settings.*field;
    };
}

KeyTable<BoardSettings> buildBoardTable() {
    using B = BoardSettings;
    using conversions::flag;
    using conversions::text;
    // Each key's fallback comes from a default-constructed BoardSettings, so it equals the
    // struct's own initial value, such as RequireMsg true.
    const B defaults;
    const auto key = [](const char* section, const char* name, auto field, const auto& conversion,
                        const auto& fallback) {
        return tableKey<B>(section, name, member(field), conversion, fallback);
    };
    return {
        key("General", "Title", &B::Title, text, defaults.Title),
        key("General", "Design", &B::Design, text, defaults.Design),
        key("General", "NoNameHandle", &B::NoNameHandle, text, defaults.NoNameHandle),
        key("General", "RequireName", &B::RequireName, flag, defaults.RequireName),
        key("General", "RequireMail", &B::RequireMail, flag, defaults.RequireMail),
        key("General", "RequireMsg", &B::RequireMsg, flag, defaults.RequireMsg),
        key("General", "ViewID", &B::ViewID, flag, defaults.ViewID),
        key("General", "UseNotifySound", &B::UseNotifySound, flag, defaults.UseNotifySound),
        key("General", "NotifySound", &B::NotifySound, text, defaults.NotifySound),
        key("History", "MasterName", &B::MasterName, text, defaults.MasterName),
        key("History", "MasterMail", &B::MasterMail, text, defaults.MasterMail),
    };
}

} // namespace

const KeyTable<BoardSettings>& boardSettingsTable() {
    // A function-local static: built on the first call, only once even when threads call together,
    // and reused after that.
    static const KeyTable<BoardSettings> table = buildBoardTable();
    return table;
}

BoardSettingsFile::BoardSettingsFile(QString path)
    : TableFile<BoardSettings>(std::move(path), boardSettingsTable()) {}

} // namespace velmaru::board
