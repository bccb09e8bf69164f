#pragma once
// Application > Limit Frame Rate: frames paced to the screen's refresh instead of running flat out.
//   Next_Frame_Time(previous, now, hz)   when the next frame may start
//   Screen_Refresh_Rate(widget)          the refresh rate of the screen the widget is on
// The frame pass waits for Next_Frame_Time after each present while the menu item is checked;
// unchecked, nothing here is called and the loop runs as fast as it can.

#include <chrono>

class QWidget;

using Steady_Time = std::chrono::steady_clock::time_point;

// One refresh period (1 / hz seconds) after the previous frame's start, so that the frames keep
// in step with the screen; `now` instead when the loop has fallen a whole period or more behind
// (a slow frame, a modal dialog), so that it does not race to catch up.
Steady_Time Next_Frame_Time(Steady_Time previous, Steady_Time now, double hz);

// QScreen::refreshRate of the widget's screen, in Hz; 60 when there is no screen or it reports
// no usable rate.
double Screen_Refresh_Rate(const QWidget& widget);
