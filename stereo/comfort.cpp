// How hard the pair on the screen is to free-view: where the two images sit, the parallax of
// the corners drawn, and what parallel or cross-eyed viewing asks of the eyes.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "pipeline/pipeline.h"
#include "stereo.h"

namespace {

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

// Convergence of two eyes eye_mm apart that look at two points `crossed_mm` apart on a screen
// viewing_mm away, each eye at the point on the far side (crossed): the lines of sight turn
// inward by atan((eye + crossed) / 2 / viewing) each.
double Convergence_Deg(double eye_mm, double crossed_mm, double viewing_mm) {
    return Degrees(2.0 * std::atan(Div(eye_mm + crossed_mm, 2.0 * viewing_mm)));
}

void Measure_Parallax(const Scene& scene, Comfort_Figures& c) {
    c.Has_Corners = false;
    for (int i = 1; i <= scene.Visible_Count; ++i) {
        const std::int16_t f = scene.Draw_List[i];
        for (int j = 0; j < Corner_Count; ++j) {
            const double p = static_cast<double>(scene.Lit_Vertices[Right_Eye][f][j].sx) -
                             scene.Lit_Vertices[Left_Eye][f][j].sx;
            c.Parallax_Min_Px = c.Has_Corners ? std::min(c.Parallax_Min_Px, p) : p;
            c.Parallax_Max_Px = c.Has_Corners ? std::max(c.Parallax_Max_Px, p) : p;
            c.Has_Corners = true;
        }
    }
}

// The largest Image Separation whose farthest corner stays within the eye distance. The corners'
// parallax is the centres' distance plus a part the separation does not change; the centres
// move by Scale pixels per unit of separation, give or take one pixel for their two roundings.
int Separation_Without_Divergence(const Scene& scene, const Comfort_Figures& c, double eye_px) {
    const double centres = scene.Image_Center_X[Right_Eye] - scene.Image_Center_X[Left_Eye];
    const double fixed_part = c.Parallax_Max_Px - centres;
    const double most = std::floor(Div(eye_px - 1.0 - fixed_part, scene.Scale));
    if (most < Img_Sep_Range.Min) return 0;
    return static_cast<int>(std::min<double>(most, Img_Sep_Range.Max));
}

std::string Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace

Comfort_Figures Measure_Comfort(const Scene& scene, bool cross, const Screen_Geometry& screen) {
    Comfort_Figures c{};
    const double mm_per_px = Div(Mm_Per_Inch, screen.Dpi);
    c.Cross = cross;
    c.Center_Distance_Px = std::abs(scene.Image_Center_X[0] - scene.Image_Center_X[1]);
    c.Center_Distance_Mm = c.Center_Distance_Px * mm_per_px;
    for (int k = 0; k < Eye_Count; ++k) c.Eye_Faces[k] = Faces_Seen_By_Eye(scene, k);
    Measure_Parallax(scene, c);
    c.Parallax_Min_Mm = c.Parallax_Min_Px * mm_per_px;
    c.Parallax_Max_Mm = c.Parallax_Max_Px * mm_per_px;
    c.Convergence_Limit_Deg = Convergence_Deg(screen.Eye_Mm, 0.0, Near_Point_Mm);
    if (!c.Has_Corners) return c;
    if (!cross) {
        c.Diverges = c.Parallax_Max_Mm > screen.Eye_Mm;
        if (c.Diverges) c.Fix_Separation = Separation_Without_Divergence(scene, c, screen.Eye_Mm / mm_per_px);
    } else {
        // Crossed parallax is the left eye's point minus the right eye's; the nearest corner has most.
        c.Convergence_Deg = Convergence_Deg(screen.Eye_Mm, -c.Parallax_Min_Mm, screen.Viewing_Mm);
        c.Too_Converged = c.Convergence_Deg > c.Convergence_Limit_Deg;
    }
    return c;
}

std::string Comfort_Verdict(const Comfort_Figures& c, const Screen_Geometry& screen) {
    if (!c.Has_Corners) return "Nothing is drawn: no parallax to judge.";
    if (!c.Cross) {
        const std::string figures = "largest parallax " + Number(c.Parallax_Max_Mm, 1) + " mm, eyes " +
                                    Number(screen.Eye_Mm, 1) + " mm";
        if (!c.Diverges) return "Parallel viewing: comfortable, the eyes need not diverge (" + figures + ").";
        const std::string fix =
            c.Fix_Separation > 0 ? "set Image Separation to " + std::to_string(c.Fix_Separation) + " or less."
                                 : "no Image Separation ends it: lower Depth or Scale, or view cross-eyed.";
        return "Parallel viewing: the farthest point needs the eyes to diverge (" + figures + "); " + fix;
    }
    const std::string figures = "convergence " + Number(c.Convergence_Deg, 1) + " degrees at " +
                                Number(screen.Viewing_Mm, 0) + " mm, limit " +
                                Number(c.Convergence_Limit_Deg, 1) + " degrees";
    if (!c.Too_Converged) return "Cross-eyed viewing: comfortable (" + figures + ").";
    return "Cross-eyed viewing: the nearest point needs too much convergence (" + figures +
           "); lower Image Separation or Depth, or sit farther away.";
}
