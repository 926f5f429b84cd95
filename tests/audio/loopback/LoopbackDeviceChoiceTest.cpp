/*
 * Checks when LoopbackDeviceChoice reuses the remembered output device instead of asking, and
 * which row the dialog preselects, by running tables of cases through each method under a scoped
 * trace.
 */
#include "audio/loopback/LoopbackDeviceChoice.h"

#include <gtest/gtest.h>

using namespace velmaru;

namespace {

// Builds devices whose label and monitor come from each name: "b" gives "Output b" and
// "b.monitor", with the format left empty.
std::vector<OutputDevice> outputs(std::initializer_list<const char*> names) {
    std::vector<OutputDevice> devices;
    for (const char* name : names)
        devices.push_back({name, std::string("Output ") + name, std::string(name) + ".monitor", {}});
    return devices;
}

} // namespace

// A remembered device is used only when nextNone is set, Ctrl is not held and the list is not
// empty. An id that is missing or empty falls back to index 0.
TEST(LoopbackDeviceChoiceTest, TheRememberedDeviceIsTakenWithoutTheDialogOnlyWhenTheTickSaysSo) {
    const auto three = outputs({"a", "b", "c"});
    const struct {
        bool nextNone;
        bool ctrlHeld;
        const char* lastId;
        std::vector<OutputDevice> devices;
        std::optional<std::size_t> expected; // nothing: the dialog asks
    } cases[] = {
        {false, false, "b", three, std::nullopt},
        {false, true, "b", three, std::nullopt},
        {true, true, "b", three, std::nullopt}, // Ctrl brings the dialog back
        {true, false, "b", three, 1},
        {true, false, "c", outputs({"a", "c", "c"}), 2},
        {true, false, "gone", three, 0},
        {true, false, "", three, 0},
        {true, false, "b", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nextNone << c.ctrlHeld << c.lastId << c.devices.size());
        const LoopbackDeviceChoice choice{c.nextNone, QString::fromLatin1(c.lastId)};
        EXPECT_EQ(choice.withoutDialog(c.devices, c.ctrlHeld), c.expected);
    }
}

// A repeated id selects its last occurrence, so "b","a","b" gives row 2. No match, or no devices,
// gives row 0.
TEST(LoopbackDeviceChoiceTest, TheDialogFirstSelectsTheLastRowOfTheRememberedDevice) {
    const struct {
        const char* lastId;
        std::vector<OutputDevice> devices;
        int row;
    } cases[] = {
        {"b", outputs({"a", "b", "c"}), 1},
        {"b", outputs({"b", "a", "b"}), 2},
        {"gone", outputs({"a", "b"}), 0},
        {"a", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastId);
        EXPECT_EQ((LoopbackDeviceChoice{true, QString::fromLatin1(c.lastId)}.preselectedRow(c.devices)),
                  c.row);
    }
}
