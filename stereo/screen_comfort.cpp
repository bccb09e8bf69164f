// How a picture made for one screen asks the eyes to converge: the parallax between the two
// eyes' frames as Capture_Frames lines them up, and the verdict for whichever format is in use.

#include <algorithm>
#include <cstdio>

#include "pipeline/pipeline.h"
#include "stereo.h"

namespace {

std::string Millimetres(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f mm", value);
    return text;
}

// What the verdict calls a format: its menu entry's words.
std::string Shown_Name(Picture_Format format) {
    switch (format) {
        case Picture_Format::Anaglyph: return "Anaglyph";
        case Picture_Format::Row_Interlaced: return "Row interlaced";
        case Picture_Format::Column_Interlaced: return "Column interlaced";
        case Picture_Format::Checkerboard: return "Checkerboard";
        case Picture_Format::Half_Sbs: return "Half side-by-side";
        case Picture_Format::Top_Bottom: return "Top-bottom";
        case Picture_Format::Mpo: return "MPO";
        case Picture_Format::Wiggle: return "Wiggle";
        case Picture_Format::Sbs_Video: return "Side-by-side video";
        case Picture_Format::Half_Sbs_Video: return "Half side-by-side video";
        case Picture_Format::Left: return "Left eye";
        case Picture_Format::Right: return "Right eye";
        default: return Format_Name(format);
    }
}

}  // namespace

Screen_Parallax Measure_Screen_Parallax(const Scene& scene, const Screen_Geometry& screen) {
    return Measure_Screen_Parallax(scene, Design_Corners(scene), screen);
}

// The free-viewing parallax less the centres' shift: the same corners, the same extremes.
Screen_Parallax Measure_Screen_Parallax(const Scene& scene, const Frame_Corners& corners,
                                        const Screen_Geometry& screen) {
    Screen_Parallax p{};
    const double mm_per_px = Div(Mm_Per_Inch, screen.Dpi);
    // Each frame is shifted so that its eye's image of the model's centre lies mid-surface.
    const double shift = Model_Centre_X(scene, Right_Eye) - Model_Centre_X(scene, Left_Eye);
    p.Has_Corners = corners.Has_Corners;
    if (p.Has_Corners) p.Min_Px = corners.Parallax_Min_Px - shift, p.Max_Px = corners.Parallax_Max_Px - shift;
    p.Min_Mm = p.Min_Px * mm_per_px;
    p.Max_Mm = p.Max_Px * mm_per_px;
    p.Diverges = p.Has_Corners && p.Max_Mm > screen.Eye_Mm;
    return p;
}

std::string Format_Verdict(Picture_Format format, const Comfort_Figures& figures, const Screen_Parallax& p,
                           const Screen_Geometry& screen) {
    if (format == Picture_Format::Left || format == Picture_Format::Right)
        return Shown_Name(format) + " alone: no stereo, no parallax to judge.";
    if (!Is_One_Screen(format))
        return Comfort_Verdict(figures, screen);
    if (!p.Has_Corners) return "Nothing is drawn: no parallax to judge.";
    const std::string figures_text = "parallax " + Millimetres(p.Min_Mm) + " to " + Millimetres(p.Max_Mm) +
                                     " on the screen, eyes " + Millimetres(screen.Eye_Mm);
    const std::string name = Shown_Name(format) + " on one screen: ";
    if (!p.Diverges) return name + "comfortable (" + figures_text + ").";
    return name + "the farthest point needs the eyes to diverge (" + figures_text + "); lower Depth or Scale.";
}
