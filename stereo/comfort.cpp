// How hard the pair on the screen is to free-view: where the two images sit, the parallax of
// the corners drawn, and what parallel or cross-eyed viewing asks of the eyes.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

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

void Measure_Parallax(const Scene& scene, Frame_Corners& c) {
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

// Each eye's image: the extent of its listed corners on the surface.
void Measure_Images(const Scene& scene, Frame_Corners& c) {
    for (int k = 0; k < Eye_Count; ++k) {
        Comfort_Figures::Extent e{};
        bool first = true;
        for (int i = 1; i <= scene.Visible_Count; ++i) {
            const std::int16_t f = scene.Draw_List[i];
            for (int j = 0; j < Corner_Count; ++j) {
                const Lit_Vertex& v = scene.Lit_Vertices[k][f][j];
                e = first ? Comfort_Figures::Extent{v.sx, v.sx, v.sy, v.sy}
                          : Comfort_Figures::Extent{std::min<double>(e.Left, v.sx), std::max<double>(e.Right, v.sx),
                                                    std::min<double>(e.Top, v.sy), std::max<double>(e.Bottom, v.sy)};
                first = false;
            }
        }
        c.Image[k] = e;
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

// Whether a larger Image Separation keeps the mode's own limit: each unit more moves the two
// centres Scale pixels apart, which raises every parallax in parallel viewing and lowers it
// (crosses it more) in cross-eyed viewing.
bool Separation_Keeps_Limit(const Scene& scene, const Comfort_Figures& c, const Screen_Geometry& screen,
                            int separation) {
    if (separation > Img_Sep_Range.Max) return false;
    const double mm_per_px = Div(Mm_Per_Inch, screen.Dpi);
    const double shift_px = (separation - scene.Image_Separation) * static_cast<double>(scene.Scale) + 1.0;
    if (!c.Cross) return (c.Parallax_Max_Px + shift_px) * mm_per_px <= screen.Eye_Mm;
    const double crossed_mm = -(c.Parallax_Min_Px - shift_px) * mm_per_px;
    return Convergence_Deg(screen.Eye_Mm, crossed_mm, screen.Viewing_Mm) <= c.Convergence_Limit_Deg;
}

// The smallest separation that moves the centres `needed_px` further apart, if it keeps the limit.
int Separation_Adding(const Scene& scene, const Comfort_Figures& c, const Screen_Geometry& screen,
                      double needed_px) {
    const int separation = scene.Image_Separation + static_cast<int>(std::ceil(Div(needed_px + 1.0, scene.Scale)));
    return Separation_Keeps_Limit(scene, c, screen, separation) ? separation : 0;
}

// Free viewing pairs the image in the left half with the one in the right half. Each unit of
// separation moves each image Scale / 2 pixels away from the middle.
void Measure_Overlap(const Scene& scene, Comfort_Figures& c, const Screen_Geometry& screen) {
    const bool eye0_left = scene.Image_Center_X[0] < scene.Image_Center_X[1];
    const Comfort_Figures::Extent& left = c.Image[eye0_left ? 0 : 1];
    const Comfort_Figures::Extent& right = c.Image[eye0_left ? 1 : 0];
    const double middle = scene.Half_Width;
    c.Overlap_Px = std::max({0.0, left.Right - middle, middle - right.Left});
    if (c.Overlap_Px > 0) c.Fix_Overlap_Separation = Separation_Adding(scene, c, screen, 2.0 * c.Overlap_Px);
}

// Every offset from the surface's centre, the images' centres included, is proportional to Scale,
// so the Scale slider that brings the farthest-out corner in is found by one ratio.
void Measure_Fit(const Scene& scene, Comfort_Figures& c) {
    if (scene.Half_Width <= 0 || scene.Half_Height <= 0) return;  // no surface to fit in
    const double width = 2.0 * scene.Half_Width, height = 2.0 * scene.Half_Height;
    double reach = 1.0;  // the farthest corner's offset from the centre over the room there is
    for (const Comfort_Figures::Extent& e : c.Image) {
        reach = std::max({reach, Div(scene.Half_Width - e.Left, static_cast<double>(scene.Half_Width)),
                          Div(e.Right - scene.Half_Width, static_cast<double>(scene.Half_Width)),
                          Div(scene.Half_Height - e.Top, static_cast<double>(scene.Half_Height)),
                          Div(e.Bottom - scene.Half_Height, static_cast<double>(scene.Half_Height))});
        c.Off_Picture = c.Off_Picture || e.Left < 0 || e.Right > width || e.Top < 0 || e.Bottom > height;
    }
    if (!c.Off_Picture) return;
    const double slider = std::round(Div(scene.Scale * 100.0, double{scene.Screen_Factor}));
    const double most = std::floor(slider / reach) - 1.0;  // a pixel's room for the centres' rounding
    c.Fix_Scale = most < Scale_Range.Min ? 0 : static_cast<int>(most);
}

// Parallel viewing: crossed parallax needs the lines of sight to meet before the screen.
void Measure_Crossed(const Scene& scene, Comfort_Figures& c, const Screen_Geometry& screen) {
    c.Crossed_In_Front = c.Parallax_Min_Px < 0;
    if (c.Crossed_In_Front) c.Fix_Crossed_Separation = Separation_Adding(scene, c, screen, -c.Parallax_Min_Px);
}

std::string Number(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Convergence_Figures(const Comfort_Figures& c, const Screen_Geometry& screen) {
    return "convergence " + Number(c.Convergence_Deg, 1) + " degrees at " + Number(screen.Viewing_Mm, 0) +
           " mm, limit " + Number(c.Convergence_Limit_Deg, 1) + " degrees";
}

}  // namespace

Frame_Corners Design_Corners(const Scene& scene) {
    Frame_Corners f{};
    for (int k = 0; k < Eye_Count; ++k)
        f.Eye_Count[k] = std::uint64_t(std::max<int>(0, Faces_Seen_By_Eye(scene, k)));
    Measure_Parallax(scene, f);
    if (f.Has_Corners) Measure_Images(scene, f);
    return f;
}

Comfort_Figures Measure_Comfort(const Scene& scene, bool cross, const Screen_Geometry& screen) {
    return Comfort_Of(scene, Design_Corners(scene), cross, screen);
}

Comfort_Figures Measure_Comfort(const Scene& scene, const Eye_Drawing& drawing, bool cross,
                                const Screen_Geometry& screen) {
    return Comfort_Of(scene, drawing.Corners(), cross, screen);
}

Comfort_Figures Comfort_Of(const Scene& scene, const Frame_Corners& corners, bool cross,
                           const Screen_Geometry& screen) {
    Comfort_Figures c{};
    const double mm_per_px = Div(Mm_Per_Inch, screen.Dpi);
    c.Cross = cross;
    c.Center_Distance_Px = std::abs(scene.Image_Center_X[0] - scene.Image_Center_X[1]);
    c.Center_Distance_Mm = c.Center_Distance_Px * mm_per_px;
    c.Eye_Faces = corners.Eye_Count;
    c.Has_Corners = corners.Has_Corners;
    c.Parallax_Min_Px = corners.Has_Corners ? corners.Parallax_Min_Px : 0.0;
    c.Parallax_Max_Px = corners.Has_Corners ? corners.Parallax_Max_Px : 0.0;
    c.Parallax_Min_Mm = c.Parallax_Min_Px * mm_per_px;
    c.Parallax_Max_Mm = c.Parallax_Max_Px * mm_per_px;
    c.Convergence_Limit_Deg = Convergence_Deg(screen.Eye_Mm, 0.0, Near_Point_Mm);
    if (!c.Has_Corners) return c;
    c.Image = corners.Image;
    if (!cross) {
        c.Diverges = c.Parallax_Max_Mm > screen.Eye_Mm;
        if (c.Diverges) c.Fix_Separation = Separation_Without_Divergence(scene, c, screen.Eye_Mm / mm_per_px);
        Measure_Crossed(scene, c, screen);
    } else {
        // Crossed parallax is the left eye's point minus the right eye's; the nearest corner has most.
        c.Convergence_Deg = Convergence_Deg(screen.Eye_Mm, -c.Parallax_Min_Mm, screen.Viewing_Mm);
        c.Too_Converged = c.Convergence_Deg > c.Convergence_Limit_Deg;
    }
    Measure_Overlap(scene, c, screen);
    Measure_Fit(scene, c);
    return c;
}

namespace {

// The problems that stop the pair from being free-viewed, each "what (figures); fix.", most
// disturbing first: a jumble of the two images, a cut, then what the eyes cannot do.
std::vector<std::string> Problems(const Comfort_Figures& c, const Screen_Geometry& screen) {
    std::vector<std::string> problems;
    if (c.Overlap_Px > 0)
        problems.push_back(
            "the two images run " + Number(c.Overlap_Px, 0) +
            " px into each other's half of the picture and cannot be fused; " +
            (c.Fix_Overlap_Separation > 0
                 ? "set Image Separation to " + std::to_string(c.Fix_Overlap_Separation) + " or more."
                 : "no Image Separation parts them: lower Depth or raise FOV."));
    if (c.Off_Picture)
        problems.push_back("part of the images lies beyond the picture's edge; " +
                           (c.Fix_Scale > 0 ? "set Scale to " + std::to_string(c.Fix_Scale) + " or less."
                                            : std::string("raise FOV.")));
    if (!c.Cross) {
        const std::string figures = "largest parallax " + Number(c.Parallax_Max_Mm, 1) + " mm, eyes " +
                                    Number(screen.Eye_Mm, 1) + " mm";
        if (c.Diverges)
            problems.push_back(
                "the farthest point needs the eyes to diverge (" + figures + "); " +
                (c.Fix_Separation > 0
                     ? "set Image Separation to " + std::to_string(c.Fix_Separation) + " or less."
                     : "no Image Separation ends it: lower Depth or Scale, or view cross-eyed."));
        if (c.Crossed_In_Front)
            problems.push_back(
                "the nearest point's lines of sight cross in front of the screen, which eyes set for "
                "parallel viewing cannot converge on (smallest parallax " +
                Number(c.Parallax_Min_Mm, 1) + " mm); " +
                (c.Fix_Crossed_Separation > 0
                     ? "set Image Separation to " + std::to_string(c.Fix_Crossed_Separation) + " or more."
                     : "no Image Separation ends it: lower Depth, or view cross-eyed."));
    } else if (c.Too_Converged) {
        problems.push_back("the nearest point needs too much convergence (" + Convergence_Figures(c, screen) +
                           "); lower Image Separation or Depth, or sit farther away.");
    }
    return problems;
}

}  // namespace

std::string Comfort_Verdict(const Comfort_Figures& c, const Screen_Geometry& screen) {
    if (!c.Has_Corners) return "Nothing is drawn: no parallax to judge.";
    const std::string mode = c.Cross ? "Cross-eyed viewing: " : "Parallel viewing: ";
    const std::vector<std::string> problems = Problems(c, screen);
    if (problems.empty())
        return mode + (c.Cross ? "comfortable (" + Convergence_Figures(c, screen) + ")."
                               : "comfortable, the eyes need not diverge (largest parallax " +
                                     Number(c.Parallax_Max_Mm, 1) + " mm, eyes " + Number(screen.Eye_Mm, 1) +
                                     " mm).");
    std::string verdict = mode + problems.front();
    for (std::size_t i = 1; i < problems.size(); ++i) {
        std::string next = problems[i];
        next.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(next.front())));
        verdict += " " + next;
    }
    return verdict;
}
