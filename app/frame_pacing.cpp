#include "app/frame_pacing.h"

#include <QScreen>
#include <QWidget>
#include <cmath>

namespace {

constexpr double Fallback_Hz = 60.0;

}  // namespace

Steady_Time Next_Frame_Time(Steady_Time previous, Steady_Time now, double hz) {
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / hz));
    const Steady_Time next = previous + period;
    return next + period <= now ? now : next;
}

double Screen_Refresh_Rate(const QWidget& widget) {
    const QScreen* screen = widget.screen();
    const double hz = screen != nullptr ? screen->refreshRate() : 0.0;
    return std::isfinite(hz) && hz >= 1.0 ? hz : Fallback_Hz;
}
