#include "app/motion_detail.h"

#include <QLocale>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/frame_loop.h"
#include "app/main_window.h"

namespace {

double Mean_Full_Seconds(const Motion_Detail& detail) {
    double sum = 0.0;
    for (std::size_t i = 0; i < detail.Full_Count; ++i) sum += detail.Full_Seconds[i];
    return sum / double(detail.Full_Count);
}

// A frame's expected time: a fixed part and a part per triangle, seconds.
struct Frame_Cost {
    double Fixed = 0.0, Per_Triangle = 0.0;
};

// The least-squares line through every frame measured, the full ones at the mesh's triangles.
// Only full frames (one count of triangles), or a line that falls as the triangles grow (noise),
// give the full frames' rate with no fixed part, as a frame of nothing but triangles would take.
Frame_Cost Frame_Cost_Of(const Motion_Detail& detail, std::uint64_t full_triangles) {
    const double full = Mean_Full_Seconds(detail);
    const Frame_Cost proportional{0.0, full / double(std::max<std::uint64_t>(full_triangles, 1))};
    double n = 0, sum_x = 0, sum_y = 0, sum_xx = 0, sum_xy = 0;
    const auto add = [&](double x, double y) {
        n += 1;
        sum_x += x;
        sum_y += y;
        sum_xx += x * x;
        sum_xy += x * y;
    };
    for (std::size_t i = 0; i < detail.Full_Count; ++i) add(double(full_triangles), detail.Full_Seconds[i]);
    for (std::size_t i = 0; i < detail.Level_Count; ++i)
        add(double(detail.Level_Frames[i].Triangles), detail.Level_Frames[i].Seconds);
    const double spread = n * sum_xx - sum_x * sum_x;
    if (detail.Level_Count == 0 || !(spread > 0.0)) return proportional;
    const double slope = (n * sum_xy - sum_x * sum_y) / spread;
    if (!(slope > 0.0)) return proportional;
    return {(sum_y - slope * sum_x) / n, slope};
}

QString Triangles_Text(std::uint64_t triangles) {
    return QLocale(QLocale::English).toString(qulonglong(triangles));
}

}  // namespace

void Note_Motion(Motion_Detail& detail, Motion_Detail::Time now) {
    detail.Moved = true;
    detail.Last_Motion = now;
}

void Note_Full_Frame(Motion_Detail& detail, double seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0) return;  // a clock that stepped back says nothing
    detail.Full_Seconds[detail.Next] = seconds;
    detail.Next = (detail.Next + 1) % detail.Full_Seconds.size();
    detail.Full_Count = std::min(detail.Full_Count + 1, detail.Full_Seconds.size());
}

void Note_Level_Frame(Motion_Detail& detail, std::uint64_t triangles, double seconds) {
    // A clock that stepped back, or stood still (a test's), says nothing.
    if (!std::isfinite(seconds) || seconds <= 0.0 || triangles == 0) return;
    detail.Level_Frames[detail.Level_Next] = {triangles, seconds};
    detail.Level_Next = (detail.Level_Next + 1) % detail.Level_Frames.size();
    detail.Level_Count = std::min(detail.Level_Count + 1, detail.Level_Frames.size());
}

std::size_t Motion_Level(const Motion_Detail& detail, const Mesh_View& view, Motion_Detail::Time now,
                         double hz) {
    if (!Mesh_View_Loaded(view) || Mesh_Level_Count(view) == 0 || !detail.Moved || detail.Full_Count == 0)
        return 0;
    const double period = 1.0 / hz;
    if (!detail.Held && std::chrono::duration<double>(now - detail.Last_Motion).count() >= period) return 0;
    if (Mean_Full_Seconds(detail) <= period) return 0;
    // A frame's time varies by a fifth from one to the next on a busy machine, and the pass
    // around it takes its share: the level is chosen to fit four fifths of the period.
    const double budget = 0.8 * period;
    const Frame_Cost cost = Frame_Cost_Of(detail, view.Triangles);
    const std::size_t levels = Mesh_Level_Count(view);
    for (std::size_t level = 1; level < levels; ++level)
        if (cost.Fixed + cost.Per_Triangle * double(Mesh_Level_Triangles(view, level)) <= budget) return level;
    return levels;
}

std::optional<Motion_Detail::Time> Full_Detail_Due(const Motion_Detail& detail, const Mesh_View& view, double hz) {
    if (!Mesh_View_Loaded(view) || view.Drawn_Level == 0 || !detail.Moved || detail.Held) return std::nullopt;
    // Rounded up, so that Motion_Level gives full detail at that very time.
    return detail.Last_Motion + std::chrono::ceil<std::chrono::steady_clock::duration>(
                                    std::chrono::duration<double>(1.0 / hz));
}

bool May_Cut_Short(const Motion_Detail& detail, const Mesh_View& view, Motion_Detail::Time now, double hz) {
    Motion_Detail moving = detail;
    Note_Motion(moving, now);
    return Motion_Level(moving, view, now, hz) != 0;
}

QString Detail_Text(const Mesh_View& view, std::size_t level) {
    if (!Mesh_View_Loaded(view)) return {};
    if (level == 0) return QStringLiteral("Detail: full");
    const std::uint64_t triangles = std::max<std::uint64_t>(Mesh_Level_Triangles(view, level), 1);
    const auto share = std::llround(double(view.Triangles) / double(triangles));
    return QStringLiteral("Detail: 1/%1").arg(share);
}

QString Detail_Tip(const Mesh_View& view, std::size_t level, Level_Supply levels) {
    if (!Mesh_View_Loaded(view)) return {};
    const QString shown =
        level == 0
            ? QStringLiteral("Full detail: all %1 triangles of the model.")
                  .arg(Triangles_Text(view.Triangles))
            : QStringLiteral("A simplified level of %1 triangles, of the model's %2.")
                  .arg(Triangles_Text(Mesh_Level_Triangles(view, level)), Triangles_Text(view.Triangles));
    if (Mesh_Level_Count(view) == 0 && levels == Level_Supply::Being_Made)
        return shown + QStringLiteral(
                           " Its simplified levels, drawn while you turn the model or move a slider, are "
                           "being made; until they are ready it is drawn in full detail while it moves too. "
                           "Saved and copied pictures are always in full detail.");
    if (Mesh_Level_Count(view) == 0 && levels == Level_Supply::Not_Made)
        return shown + QStringLiteral(
                           " Its simplified levels could not be made, so it is drawn in full detail while "
                           "it moves too. Saved and copied pictures are always in full detail.");
    return shown + QStringLiteral(
                       " While you turn the model or move a slider, a model too large to draw at the "
                       "screen's rate is drawn simplified, and in full again as soon as it stops. "
                       "Saved and copied pictures are always in full detail.");
}

namespace {

std::array<QScrollBar*, 4> View_Sliders(const DuomiraForm& form) {
    return {form.HScroll_Img_Sep, form.HScroll_Depth, form.HScroll_FOV, form.HScroll_Scale};
}

}  // namespace

bool View_Slider_Held(const DuomiraForm& form) {
    for (const QScrollBar* slider : View_Sliders(form))
        if (slider->isSliderDown()) return true;
    return false;
}

// A move and a release alike start the period after which full detail comes back.
void Watch_View_Motion(DuomiraForm& form) {
    const auto note = [&form] { Note_Motion(form.Frame->Detail, form.Frame->Services.Steady_Now()); };
    for (QScrollBar* slider : View_Sliders(form)) {
        QObject::connect(slider, &QScrollBar::valueChanged, &form, note);
        QObject::connect(slider, &QScrollBar::sliderReleased, &form, note);
    }
}
