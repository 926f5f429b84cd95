#pragma once

#include <QList>
#include <Qt>
#include <cstdint>
#include <span>

namespace velmaru {

// A hot key as "sound.ini" stores it: a Windows virtual-key code in the low byte and modifier
// flags in the high byte. The file keeps that form so boards move between systems unchanged.
using HotKeyCode = std::uint16_t;

namespace hotkey {
inline constexpr HotKeyCode Shift = 0x2000;
inline constexpr HotKeyCode Control = 0x4000;
inline constexpr HotKeyCode Alt = 0x8000;
inline constexpr HotKeyCode None = 0;
} // namespace hotkey

// The code of a Qt key with the modifiers held; None for keys without a virtual-key code
// (modifier keys alone, media keys) and for anything held with Meta, which the form cannot carry.
// Shifted punctuation of a US keyboard counts as its unshifted key, so Shift+1 is Shift + "1"
// however Qt names the symbol it types.
HotKeyCode hotKeyFromQt(int qtKey, Qt::KeyboardModifiers modifiers);

// The Qt key and modifiers a code stands for, to show it; an empty combination for None and for
// codes no Qt key maps to.
QKeyCombination qtFromHotKey(HotKeyCode code);

// The pads (1-based) whose hot key equals `released`: every one of them plays. None matches None.
QList<int> padsForHotKey(std::span<const HotKeyCode> padKeys, HotKeyCode released);

} // namespace velmaru
