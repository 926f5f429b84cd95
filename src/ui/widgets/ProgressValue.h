#pragma once

class QProgressBar;

namespace velmaru {

// Sets a bar's value and lets it paint on the next pass of the event loop, with whatever else
// changed. QProgressBar repaints at once when its value changes, which on X costs a round trip to
// the server per bar; figures shown every second or faster are drawn together instead.
void showProgressValue(QProgressBar& bar, int value);

} // namespace velmaru
