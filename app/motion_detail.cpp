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

std::size_t Motion_Level(const Motion_Detail& detail, const Mesh_View& view, Motion_Detail::Time now,
                         double hz) {
    if (!Mesh_View_Loaded(view) || Mesh_Level_Count(view) == 0 || !detail.Moved || detail.Full_Count == 0)
        return 0;
    const double period = 1.0 / hz;
    if (!detail.Held && std::chrono::duration<double>(now - detail.Last_Motion).count() >= period) return 0;
    const double full = Mean_Full_Seconds(detail);
    if (full <= period) return 0;
    // The frame's cost grows with its triangles; the vertices' share, the same for every level,
    // is inside the measurement too, so a level's frame is no slower than this predicts.
    const auto budget = std::uint64_t(double(view.Triangles) * (period / full));
    return Mesh_Level_For_Budget(view, budget);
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
