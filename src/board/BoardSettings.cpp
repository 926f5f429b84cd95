#include "board/BoardSettings.h"

#include <utility>

namespace velmaru::board {
namespace {

template <typename Value> auto member(Value BoardSettings::*field) {
    return [field](auto& settings) -> auto& {
        return settings.*field;
    };
}

KeyTable<BoardSettings> buildBoardTable() {
    using B = BoardSettings;
    using conversions::flag;
    using conversions::text;
    const B defaults;
    const auto key = [](const char* section, const char* name, auto field, const auto& conversion,
                        const auto& fallback) {
        return tableKey<B>(section, name, member(field), conversion, fallback);
    };
    return {
        key("General", "Title", &B::title, text, defaults.title),
        key("General", "Design", &B::design, text, defaults.design),
        key("General", "NoNameHandle", &B::noNameHandle, text, defaults.noNameHandle),
        key("General", "RequireName", &B::requireName, flag, defaults.requireName),
        key("General", "RequireMail", &B::requireMail, flag, defaults.requireMail),
        key("General", "RequireMsg", &B::requireMessage, flag, defaults.requireMessage),
        key("General", "ViewID", &B::viewId, flag, defaults.viewId),
        key("General", "UseNotifySound", &B::useNotifySound, flag, defaults.useNotifySound),
        key("General", "NotifySound", &B::notifySound, text, defaults.notifySound),
        key("History", "MasterName", &B::masterName, text, defaults.masterName),
        key("History", "MasterMail", &B::masterMail, text, defaults.masterMail),
    };
}

} // namespace

const KeyTable<BoardSettings>& boardSettingsTable() {
    static const KeyTable<BoardSettings> table = buildBoardTable();
    return table;
}

BoardSettingsFile::BoardSettingsFile(QString path)
    : TableFile<BoardSettings>(std::move(path), boardSettingsTable()) {}

} // namespace velmaru::board
