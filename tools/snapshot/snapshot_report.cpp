// What --stats and --json print: the panel's counts and the comfort figures of each picture.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "snapshot.h"

namespace {

std::string Fixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// The figures of one picture as (key, value) pairs, in the order --stats prints them, a line each
// group: per-eye counts, parallax, where the images lie (the pair and its side-by-side files),
// verdict.
struct Figure {
    const char* Key;
    std::string Text;  // as --stats prints it
    enum Kind { Number, Word, Flag } Is;
    double Value;  // as --json gives a Number; a Flag is true when non-zero
};

Figure number(const char* key, double v, bool whole = false) {
    return Figure{key, whole ? std::to_string(static_cast<long long>(v)) : Fixed(v), Figure::Number, v};
}
Figure text(const char* key, const std::string& v) {
    return Figure{key, v, Figure::Word, 0};
}
Figure flag(const char* key, bool v) {
    return Figure{key, v ? "yes" : "no", Figure::Flag, v ? 1.0 : 0.0};
}

std::vector<Figure> Eye_Counts(const Comfort_Figures& c) {
    return {number("left_eye_faces", c.Eye_Faces[Left_Eye], true),
            number("right_eye_faces", c.Eye_Faces[Right_Eye], true)};
}

std::vector<Figure> Pair_Figures(const Comfort_Figures& c) {
    return {number("center_distance_px", c.Center_Distance_Px, true),
            number("center_distance_mm", c.Center_Distance_Mm), number("parallax_min_px", c.Parallax_Min_Px),
            number("parallax_max_px", c.Parallax_Max_Px), number("parallax_min_mm", c.Parallax_Min_Mm),
            number("parallax_max_mm", c.Parallax_Max_Mm)};
}

// Where the two images lie on the surface, and what would part or fit them.
std::vector<Figure> Image_Figures(const Comfort_Figures& c) {
    return {number("left_image_left_px", c.Image[Left_Eye].Left),
            number("left_image_right_px", c.Image[Left_Eye].Right),
            number("right_image_left_px", c.Image[Right_Eye].Left),
            number("right_image_right_px", c.Image[Right_Eye].Right),
            number("overlap_px", c.Overlap_Px),
            number("fix_overlap_separation", c.Fix_Overlap_Separation, true),
            flag("off_picture", c.Off_Picture),
            number("fix_scale", c.Fix_Scale, true)};
}

std::vector<std::vector<Figure>> Figure_Lines(const Snapshot_Picture& p, const Picture_Settings& s) {
    const Comfort_Figures& c = p.Comfort;
    if (Is_One_Screen(s.Format) || s.Format == Picture_Format::Left || s.Format == Picture_Format::Right) {
        // The figures of the pair the format shows on one screen, or none for one eye.
        std::vector<Figure> verdict{text("mode", Format_Name(s.Format))};
        if (Is_One_Screen(s.Format)) {
            const Screen_Parallax& q = p.Screen;
            verdict.push_back(number("screen_parallax_min_px", q.Min_Px));
            verdict.push_back(number("screen_parallax_max_px", q.Max_Px));
            verdict.push_back(number("screen_parallax_min_mm", q.Min_Mm));
            verdict.push_back(number("screen_parallax_max_mm", q.Max_Mm));
            verdict.push_back(flag("diverges", q.Diverges));
        }
        return {Eye_Counts(c), Pair_Figures(c), verdict};
    }
    std::vector<Figure> verdict{text("mode", s.Cross ? "cross" : "parallel")};
    if (s.Cross) {
        verdict.push_back(number("convergence_deg", c.Convergence_Deg));
        verdict.push_back(number("convergence_limit_deg", c.Convergence_Limit_Deg));
        verdict.push_back(flag("too_converged", c.Too_Converged));
    } else {
        verdict.push_back(flag("diverges", c.Diverges));
        verdict.push_back(number("fix_separation", c.Fix_Separation, true));
        verdict.push_back(flag("crossed_in_front", c.Crossed_In_Front));
        verdict.push_back(number("fix_crossed_separation", c.Fix_Crossed_Separation, true));
    }
    return {Eye_Counts(c), Pair_Figures(c), Image_Figures(c), verdict};
}

}  // namespace

std::string Stats_Line(const Snapshot_Stats& s) {
    return "faces=" + std::to_string(s.Faces) + " triangles=" + std::to_string(s.Triangles) +
           " visible_faces=" + std::to_string(s.Visible_Faces) +
           " visible_triangles=" + std::to_string(s.Visible_Triangles);
}

std::string Stats_Lines(const Snapshot_Picture& p, const Picture_Settings& s) {
    std::string text = Stats_Line(p.Stats) + "\n";
    for (const std::vector<Figure>& line : Figure_Lines(p, s)) {
        std::string joined;
        for (const Figure& f : line) {
            if (!joined.empty()) joined += ' ';
            joined += f.Key;
            joined += '=';
            joined += f.Text;
        }
        text += joined + "\n";
    }
    return text;
}

std::string Json_Report(const Picture_Settings& settings, const std::vector<Snapshot_Picture>& pictures) {
    // The settings as the file writes them, a repeated key as a list.
    QJsonObject keys;
    for (const QString& line : QString::fromStdString(Settings_Text(settings)).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (line.startsWith('#') || equals < 0) continue;
        const QString key = line.left(equals), value = line.mid(equals + 1);
        if (key == "rotate") {
            QJsonArray list = keys[key].toArray();
            list.append(value);
            keys[key] = list;
        } else {
            keys[key] = value;
        }
    }
    QJsonArray list;
    for (const Snapshot_Picture& p : pictures) {
        QJsonObject o{{"file", QString::fromStdString(p.Path)},
                      {"width", p.Size.width()},
                      {"height", p.Size.height()},
                      {"faces", qint64(p.Stats.Faces)},
                      {"triangles", qint64(p.Stats.Triangles)},
                      {"visible_faces", qint64(p.Stats.Visible_Faces)},
                      {"visible_triangles", qint64(p.Stats.Visible_Triangles)},
                      {"verdict", QString::fromStdString(
                                      Format_Verdict(settings.Format, p.Comfort, p.Screen, settings.Screen))}};
        for (const std::vector<Figure>& line : Figure_Lines(p, settings))
            for (const Figure& f : line)
                o[f.Key] = f.Is == Figure::Number ? QJsonValue(f.Value)
                           : f.Is == Figure::Flag ? QJsonValue(f.Value != 0)
                                                  : QJsonValue(QString::fromStdString(f.Text));
        list.append(o);
    }
    const QJsonObject report{{"settings", keys}, {"pictures", list}};
    return QJsonDocument(report).toJson(QJsonDocument::Indented).toStdString();
}
