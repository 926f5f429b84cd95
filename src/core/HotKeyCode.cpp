#include "core/HotKeyCode.h"

#include <array>
#include <utility>

namespace velmaru {
namespace {

// Keys whose virtual-key code is not their Qt code (letters and digits are the same in both).
constexpr std::array<std::pair<int, std::uint8_t>, 34> kNamedKeys{{
    {Qt::Key_Backspace, 0x08},    {Qt::Key_Tab, 0x09},         {Qt::Key_Return, 0x0D},
    {Qt::Key_Enter, 0x0D},        {Qt::Key_Pause, 0x13},       {Qt::Key_Escape, 0x1B},
    {Qt::Key_Space, 0x20},        {Qt::Key_PageUp, 0x21},      {Qt::Key_PageDown, 0x22},
    {Qt::Key_End, 0x23},          {Qt::Key_Home, 0x24},        {Qt::Key_Left, 0x25},
    {Qt::Key_Up, 0x26},           {Qt::Key_Right, 0x27},       {Qt::Key_Down, 0x28},
    {Qt::Key_Print, 0x2C},        {Qt::Key_Insert, 0x2D},      {Qt::Key_Delete, 0x2E},
    {Qt::Key_Semicolon, 0xBA},    {Qt::Key_Equal, 0xBB},       {Qt::Key_Comma, 0xBC},
    {Qt::Key_Minus, 0xBD},        {Qt::Key_Period, 0xBE},      {Qt::Key_Slash, 0xBF},
    {Qt::Key_QuoteLeft, 0xC0},    {Qt::Key_BracketLeft, 0xDB}, {Qt::Key_Backslash, 0xDC},
    {Qt::Key_BracketRight, 0xDD}, {Qt::Key_Apostrophe, 0xDE},  {Qt::Key_CapsLock, 0x14},
    {Qt::Key_NumLock, 0x90},      {Qt::Key_ScrollLock, 0x91},  {Qt::Key_Menu, 0x5D},
    {Qt::Key_Help, 0x2F},
}};

// Shifted symbols of a US keyboard and the key that types them.
constexpr std::array<std::pair<int, int>, 21> kShiftedSymbols{{
    {Qt::Key_Exclam, Qt::Key_1},
    {Qt::Key_At, Qt::Key_2},
    {Qt::Key_NumberSign, Qt::Key_3},
    {Qt::Key_Dollar, Qt::Key_4},
    {Qt::Key_Percent, Qt::Key_5},
    {Qt::Key_AsciiCircum, Qt::Key_6},
    {Qt::Key_Ampersand, Qt::Key_7},
    {Qt::Key_ParenLeft, Qt::Key_9},
    {Qt::Key_ParenRight, Qt::Key_0},
    {Qt::Key_Colon, Qt::Key_Semicolon},
    {Qt::Key_Less, Qt::Key_Comma},
    {Qt::Key_Underscore, Qt::Key_Minus},
    {Qt::Key_Greater, Qt::Key_Period},
    {Qt::Key_Question, Qt::Key_Slash},
    {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft},
    {Qt::Key_BraceLeft, Qt::Key_BracketLeft},
    {Qt::Key_Bar, Qt::Key_Backslash},
    {Qt::Key_BraceRight, Qt::Key_BracketRight},
    {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
    {Qt::Key_Asterisk, Qt::Key_8},
    {Qt::Key_Plus, Qt::Key_Equal},
}};

// Keypad keys have codes of their own.
constexpr std::array<std::pair<int, std::uint8_t>, 6> kKeypadOperators{{
    {Qt::Key_Asterisk, 0x6A},
    {Qt::Key_Plus, 0x6B},
    {Qt::Key_Minus, 0x6D},
    {Qt::Key_Period, 0x6E},
    {Qt::Key_Slash, 0x6F},
    {Qt::Key_Enter, 0x0D},
}};

constexpr std::uint8_t kKeypadZero = 0x60;
constexpr std::uint8_t kF1 = 0x70;
constexpr int kFunctionKeys = 24;

template <typename Table> std::uint8_t lookUp(const Table& table, int key) {
    for (const auto& [qtKey, code] : table)
        if (qtKey == key)
            return static_cast<std::uint8_t>(code);
    return 0;
}

std::uint8_t virtualKey(int key, bool keypad) {
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9)
            return static_cast<std::uint8_t>(kKeypadZero + (key - Qt::Key_0));
        if (const std::uint8_t code = lookUp(kKeypadOperators, key))
            return code;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<std::uint8_t>(key);
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + kFunctionKeys)
        return static_cast<std::uint8_t>(kF1 + (key - Qt::Key_F1));
    return lookUp(kNamedKeys, key);
}

int qtKeyOf(std::uint8_t code, bool& keypad) {
    keypad = false;
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code;
    if (code >= kF1 && code < kF1 + kFunctionKeys)
        return Qt::Key_F1 + (code - kF1);
    if (code >= kKeypadZero && code <= kKeypadZero + 9) {
        keypad = true;
        return Qt::Key_0 + (code - kKeypadZero);
    }
    for (const auto& [qtKey, keypadCode] : kKeypadOperators) {
        if (keypadCode == code && qtKey != Qt::Key_Enter) {
            keypad = true;
            return qtKey;
        }
    }
    for (const auto& [qtKey, namedCode] : kNamedKeys)
        if (namedCode == code)
            return qtKey;
    return 0;
}

} // namespace

HotKeyCode hotKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::MetaModifier)
        return hotkey::None;
    const bool keypad = modifiers & Qt::KeypadModifier;
    int key = qtKey;
    if (!keypad)
        if (const int unshifted = lookUp(kShiftedSymbols, key); unshifted && (modifiers & Qt::ShiftModifier))
            key = unshifted;
    const std::uint8_t code = virtualKey(key, keypad);
    if (code == 0)
        return hotkey::None;
    HotKeyCode flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= hotkey::Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= hotkey::Control;
    if (modifiers & Qt::AltModifier)
        flags |= hotkey::Alt;
    return static_cast<HotKeyCode>(flags | code);
}

QKeyCombination qtFromHotKey(HotKeyCode code) {
    bool keypad = false;
    const int key = qtKeyOf(static_cast<std::uint8_t>(code & 0xFF), keypad);
    if (key == 0)
        return QKeyCombination();
    Qt::KeyboardModifiers modifiers;
    if (code & hotkey::Shift)
        modifiers |= Qt::ShiftModifier;
    if (code & hotkey::Control)
        modifiers |= Qt::ControlModifier;
    if (code & hotkey::Alt)
        modifiers |= Qt::AltModifier;
    if (keypad)
        modifiers |= Qt::KeypadModifier;
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

QList<int> padsForHotKey(std::span<const HotKeyCode> padKeys, HotKeyCode released) {
    QList<int> pads;
    if (released == hotkey::None)
        return pads;
    for (std::size_t i = 0; i < padKeys.size(); ++i)
        if (padKeys[i] == released)
            pads.append(static_cast<int>(i) + 1);
    return pads;
}

} // namespace velmaru
