#pragma once
// Stereo output without a window: the pair and each eye's image as pictures, the stereo file
// formats, and the comfort figures of a view (the settings file is settings/settings.h).
//   Capture_Frames(scene, renderer, out)   after Draw_Scene: the pair, then each eye drawn alone
//   Compose_Picture(frames, settings)      the chosen format's image(s): pair, JPS/PNS, anaglyph...
//   Write_Picture / Write_Text_File        every file through a temporary file and a rename
//   Measure_Comfort(scene, cross, screen)  centre distance, parallax, per-eye counts, verdicts
// Only Qt Gui and Core here, never Qt Widgets: the window and the snapshot tool share it all.
// Errors: a step that can fail returns false; the file writers then give a message naming the
// path and the reason in a QString, and Capture_Frames none (the device is lost or missing).
// The figures' arithmetic follows numeric.h: a fault is a thrown Fault, not caught here.

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/scene.h"
#include "view/view.h"

struct Renderer;

// ---- Frames ----------------------------------------------------------------------------------

// The eye numbers of the pipeline: eye 0 sits at negative model x and the projection mirrors x,
// so eye 0 is the viewer's right eye and eye 1 the left one.
inline constexpr int Right_Eye = 0, Left_Eye = 1;

struct Stereo_Frames {
    QImage Pair;                // the surface as the window shows it
    std::array<QImage, 2> Eye;  // [k]: eye k drawn alone, a surface-sized window lined up on the model
};

// Reads the pair from the back buffer as the last Draw_Scene left it, then draws eye 0 and eye 1
// alone from the same corners and cuts from each frame a window of the surface's size. The
// windows line the two eyes up on the model's centre (the point it turns about), to the nearest
// pixel: that point has no parallax in the eye images, so a stereo viewer or an anaglyph shows
// it in the plane of the picture, nearer parts standing out and farther ones behind. What fell
// off the surface stays cut off, black. Ends by drawing the pair again, so the back buffer is
// left as it was found. False when the device could not draw (lost).
bool Capture_Frames(const Scene& scene, Renderer& renderer, Stereo_Frames& frames);

// ---- Formats ---------------------------------------------------------------------------------

enum class Picture_Format { Pair, Jps, Anaglyph, Left, Right, Pns };
enum class Anaglyph_Mode { Dubois, Half_Colour, Gray };

// Side by side as JPS and PNS expect it: the right eye's image on the left, each half the
// picture's size.
QImage Side_By_Side(const QImage& right, const QImage& left);
// Red-cyan: the left eye's image goes to red, the right eye's to green and blue, each output
// channel a weighted sum of both images' channels, rounded and held within 0..255.
QImage Anaglyph(const QImage& left, const QImage& right, Anaglyph_Mode mode);
// The image the format stores, from captured frames.
QImage Compose_Picture(const Stereo_Frames& frames, Picture_Format format, Anaglyph_Mode mode);
// The file format Qt writes it in ("PNG" or "JPG") and the usual file name suffix.
const char* Image_File_Format(Picture_Format format);
const char* Picture_Suffix(Picture_Format format);

// ---- Writing files ---------------------------------------------------------------------------

// Writes through a temporary file beside the target that is renamed over it only once complete
// (QSaveFile), so a failure leaves any earlier file at that path as it was. A target that exists
// and is no regular file (a device, a pipe) is written directly: there is nothing to rename over.
// False with a message naming the path and the reason.
bool Write_Picture(const QImage& image, const QString& path, const char* format, QString& error);
bool Write_Text_File(const std::string& text, const QString& path, QString& error);

// ---- Comfort ---------------------------------------------------------------------------------

// What the screen figures may be, wherever they are set: the settings file, the snapshot tool's
// options and the comfort window's fields.
struct Real_Range {
    double Min, Max;
};
inline constexpr Real_Range Dpi_Range{10, 2000};          // screen pixels per inch
inline constexpr Real_Range Eye_Mm_Range{10, 200};        // between the viewer's eyes
inline constexpr Real_Range Viewing_Mm_Range{50, 10000};  // from the eyes to the screen
inline constexpr double Mm_Per_Inch = 25.4;

struct Screen_Geometry {
    double Dpi = 96;          // pixels per inch of the screen the pair is looked at on
    double Eye_Mm = 63;       // the viewer's eye distance
    double Viewing_Mm = 600;  // from the eyes to the screen
};

// Cross-eyed viewing is flagged when the eyes must converge more than they do to look at a
// point this close: the conventional near point of comfortable reading, 250 mm.
inline constexpr double Near_Point_Mm = 250;

struct Comfort_Figures {
    int Center_Distance_Px;        // between the two images' centres
    double Center_Distance_Mm;     // the same on the screen
    std::array<int, 2> Eye_Faces;  // [k]: listed faces turned toward eye k, which its image keeps
    // Parallax of the listed faces' corners: the right eye's image point minus the left eye's,
    // on the screen. Positive: uncrossed (the lines of sight meet behind the screen).
    bool Has_Corners;  // false: nothing listed, and the figures below are 0
    double Parallax_Min_Px, Parallax_Max_Px, Parallax_Min_Mm, Parallax_Max_Mm;
    bool Cross;
    // Parallel viewing: the farthest corner needs the eyes to diverge when its parallax exceeds
    // the eye distance. Fix_Separation is then the largest Image Separation that ends it, or 0
    // when none in the slider's range does.
    bool Diverges;
    int Fix_Separation;
    // Cross-eyed viewing: the convergence the nearest corner needs, degrees, against the limit.
    double Convergence_Deg, Convergence_Limit_Deg;
    bool Too_Converged;
};

// From the corners the last Project_Faces wrote. `cross` is the Cross Eyed Viewing box, which the
// Scene does not keep.
Comfort_Figures Measure_Comfort(const Scene& scene, bool cross, const Screen_Geometry& screen);
// One-line verdict for the current mode, for the comfort window and the snapshot's report.
std::string Comfort_Verdict(const Comfort_Figures& figures, const Screen_Geometry& screen);
