#pragma once
// Stereo output without a window: the pair and each eye's image as pictures, the stereo file
// formats, and the comfort figures of a view (the settings file is settings/settings.h).
//   Design_Drawing(scene, renderer)        how the design's faces draw each eye (a mesh has its own)
//   Capture_Frames(scene, renderer, out)   after Draw_Scene: the pair, then each eye drawn alone
//   Show_Stereo_Mode(scene, renderer, ...) the window's other stereo modes, in place of the pair
//   Compose_Picture(frames, format, ...)   the chosen format's image: pair, JPS/PNS, anaglyph,
//                                          interlaced, frame-compatible halves, one eye...
//   Picture_File_Bytes(image, format, ...) the file's bytes: PNG, JPS with its block, MPO, APNG
//   Write_Picture / Write_Picture_File / Write_Text_File / Write_File_Bytes
//                                          every file through a temporary file and a rename
//   Measure_Comfort(scene, cross, screen)  centre distance, parallax, per-eye counts, verdicts
// Capture_Frames, Capture_Eyes, Show_Stereo_Mode and the comfort figures also take an Eye_Drawing,
// so a mesh's frame shares them.
// Only Qt Gui and Core here (and video/ for the animated and video files), never Qt Widgets:
// the window and the snapshot tool share it all.
// Errors: a step that can fail returns false; the file writers then give a message naming the
// path and the reason in a QString, and Capture_Frames none (the device is lost or missing).
// The figures' arithmetic follows numeric.h: a fault is a thrown Fault, not caught here.

#include <QImage>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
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

// Where an eye's image lies on the surface, pixels: the extent of its corners drawn.
struct Image_Extent {
    double Left, Right, Top, Bottom;
};

// What the capture and the comfort figures need of a frame, whichever way its model is drawn.
struct Frame_Corners {
    std::array<std::uint64_t, 2> Eye_Count;  // [k]: what eye k's image keeps: faces, or triangles
    bool Has_Corners;                        // false: nothing drawn, and the parallax is 0
    // The corners' parallax, pixels: the right eye's image point minus the left eye's.
    double Parallax_Min_Px, Parallax_Max_Px;
    std::array<Image_Extent, 2> Image;  // [k]: eye k's image
};

// The eye-drawing routine: each eye alone (not presented; false when the device could not
// draw), the pair (presented), and the corners of the frame last drawn.
struct Eye_Drawing {
    std::function<bool(int eye)> Draw_Eye;
    std::function<void()> Draw_Pair;
    std::function<Frame_Corners()> Corners;
};

// The design's faces: Draw_Eye and Draw_Scene, the listed faces' corners, Faces_Seen_By_Eye.
Eye_Drawing Design_Drawing(const Scene& scene, Renderer& renderer);

// Reads the pair from the back buffer as the last Draw_Scene left it, then draws eye 0 and eye 1
// alone from the same corners and cuts from each frame a window of the surface's size. The
// windows line the two eyes up on the model's centre (the point it turns about), to the nearest
// pixel: that point has no parallax in the eye images, so a stereo viewer or an anaglyph shows
// it in the plane of the picture, nearer parts standing out and farther ones behind. What fell
// off the surface stays cut off, black. Ends by drawing the pair again, so the back buffer is
// left as it was found. False when the device could not draw (lost).
bool Capture_Frames(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing,
                    Stereo_Frames& frames);
// The same for the design's faces.
bool Capture_Frames(const Scene& scene, Renderer& renderer, Stereo_Frames& frames);
// The two eyes alone, as Capture_Frames cuts them, without the pair: each drawn into the back
// buffer and never presented, and the back buffer left holding the last eye. False when the
// device could not draw (lost).
bool Capture_Eyes(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing, Stereo_Frames& frames);
bool Capture_Eyes(const Scene& scene, Renderer& renderer, Stereo_Frames& frames);
// Where eye k's image of the model's centre lands on the surface, to the nearest pixel: the
// column Capture_Frames puts in the middle of that eye's frame.
int Model_Centre_X(const Scene& scene, int eye);

// ---- Formats ---------------------------------------------------------------------------------

// The formats in the order of their names in the settings file (stereo/settings.cpp).
enum class Picture_Format {
    Pair,               // the surface as drawn: the free-viewing pair
    Jps,                // side by side, right eye first, JPEG with the stereo block
    Anaglyph,           // both eyes in one image through colour filters
    Left,               // one eye alone
    Right,
    Pns,                // side by side, right eye first, PNG
    Mpo,                // two JPEGs in one file, left eye first, with the multi-picture index
    Half_Sbs,           // each eye squeezed to half the width, left eye on the left
    Top_Bottom,         // each eye squeezed to half the height, left eye on top
    Row_Interlaced,     // left eye on the screen's even rows
    Column_Interlaced,  // left eye on the screen's even columns
    Checkerboard,       // left eye on the squares whose column plus row is even
    Wiggle,             // the two eyes in turn, an animated PNG that loops
    Sbs_Video,          // a turntable as H.264 video, the eyes side by side at full width
    Half_Sbs_Video,     // the same with each eye squeezed to half the width
};
enum class Anaglyph_Mode { Dubois, Half_Colour, Gray, Green_Magenta };

// Where a picture lies on the screen and how it is laid out there.
struct Picture_Placement {
    // The screen position of the picture's top-left pixel, physical pixels: interlaced and
    // checkerboard pictures follow the screen's own rows and columns, so that a window moved
    // by one pixel still shows each eye on its lines of a passive 3D screen.
    int Screen_X = 0, Screen_Y = 0;
    bool Swap = false;  // the right eye on the even lines instead (a screen polarised the other way)
    QSize Size;         // half side by side and top-bottom: the picture's size; empty: the eyes'
};

// Side by side as JPS and PNS expect it: the right eye's image on the left, each half the
// picture's size.
QImage Side_By_Side(const QImage& right, const QImage& left);
// Red-cyan (green-magenta): the left eye's image goes to red (green), the right eye's to green
// and blue (red and blue), each output channel a weighted sum of both images' channels, rounded
// and held within 0..255.
QImage Anaglyph(const QImage& left, const QImage& right, Anaglyph_Mode mode);
// Each eye squeezed into its half of a picture of `size`: the left half's width is
// size.width() / 2 (top half's height likewise), the right (bottom) eye takes the rest.
QImage Half_Side_By_Side(const QImage& left, const QImage& right, QSize size);
QImage Top_And_Bottom(const QImage& left, const QImage& right, QSize size);
// The two eyes woven on the screen's lines; `format` is one of the three interlaced formats.
QImage Interlaced(const QImage& left, const QImage& right, Picture_Format format,
                  const Picture_Placement& placement);
// The image the format stores, from captured frames. Mpo and Wiggle give both eyes side by
// side, left first, each the surface's size; Picture_File_Bytes splits them again. The videos'
// frames have even sides (a black row or column more where the eyes' side is odd).
QImage Compose_Picture(const Stereo_Frames& frames, Picture_Format format, Anaglyph_Mode mode,
                       const Picture_Placement& placement);
QImage Compose_Picture(const Stereo_Frames& frames, Picture_Format format, Anaglyph_Mode mode);
// What the window shows instead of the free-viewing pair: one of the formats made for one screen
// (anaglyph, interlaced, checkerboard, half side by side, top-bottom) or one eye. Not saved.
struct Stereo_Mode {
    Picture_Format Format = Picture_Format::Pair;
    Anaglyph_Mode Anaglyph = Anaglyph_Mode::Dubois;
};
// In place of Draw_Scene, once Project_Faces has placed the corners: draws the eyes alone,
// composes the mode's picture at `placement` and presents it. False when the device could not
// draw (lost); nothing is presented then.
bool Show_Stereo_Mode(const Scene& scene, Renderer& renderer, const Stereo_Mode& mode,
                      const Picture_Placement& placement);
bool Show_Stereo_Mode(const Scene& scene, Renderer& renderer, const Eye_Drawing& drawing, const Stereo_Mode& mode,
                      const Picture_Placement& placement);
// The mode's picture for a whole screen of `screen` pixels whose top-left pixel is at
// (placement.Screen_X, Screen_Y): half side by side and top-bottom fill the screen, each eye
// its half, as a 3D TV expects; any other mode is scaled to fit, keeping its shape, centred on
// black, and the interlaced ones are woven after the scaling, on the screen's own lines.
QImage Compose_For_Screen(const Stereo_Frames& frames, const Stereo_Mode& mode, QSize screen,
                          const Picture_Placement& placement);
// The file format Qt writes it in ("PNG" or "JPG") and the usual file name suffix.
const char* Image_File_Format(Picture_Format format);
const char* Picture_Suffix(Picture_Format format);
// The file format a file name asks for by its suffix, in any case. A picture of one image: "PNG"
// for .png and .pns, "JPG" for .jpg, .jpeg and .jps, whatever its layout; a name without a suffix
// gets the format's own. An MPO takes .mpo and the wiggle .png or .apng (or no suffix either).
// Nullptr for a suffix the format is not written with, and for the videos, named by container.
const char* File_Format_Named(const QString& path, Picture_Format format);
// The formats' names in the settings file and on the command line, in the enumeration's order.
inline constexpr std::array<const char*, 15> Picture_Format_Names{
    "pair",     "jps",        "anaglyph",       "left",           "right",
    "pns",      "mpo",        "half-sbs",       "top-bottom",     "row-interlaced",
    "column-interlaced", "checkerboard", "wiggle", "sbs-video",   "half-sbs-video"};
inline const char* Format_Name(Picture_Format format) {
    return Picture_Format_Names[static_cast<std::size_t>(format)];
}
// True for the formats made from the eyes woven on the screen's lines.
bool Is_Interlaced(Picture_Format format);
// True for the formats whose eyes are seen over each other on one screen (anaglyph, interlaced,
// a 3D TV's halves, MPO, wiggle, the videos): the parallax is then between the eyes' frames.
bool Is_One_Screen(Picture_Format format);
// True for the two video formats: one file for all the views of a turntable.
bool Is_Video(Picture_Format format);

// The file's bytes for a composed picture: for Mpo two baseline JPEGs, left eye first, with
// the multi-picture index and attributes in their APP2 segments; for Wiggle an animated PNG
// alternating the two eyes at 8 frames a second, looping; for the others one image in
// `file_format` ("PNG" or "JPG"), a JPS picture in JPEG with its stereo block (side by side,
// right eye first). False with the reason when it cannot be encoded.
bool Picture_File_Bytes(const QImage& image, Picture_Format format, const char* file_format, QByteArray& bytes,
                        QString& error);

// ---- Writing files ---------------------------------------------------------------------------

// Writes through a temporary file beside the target that is renamed over it only once complete
// (QSaveFile), so a failure leaves any earlier file at that path as it was. A target that exists
// and is no regular file (a device, a pipe) is written directly: there is nothing to rename over.
// False with a message naming the path and the reason.
bool Write_Picture(const QImage& image, const QString& path, const char* format, QString& error);
// The composed picture in the file the format names (Picture_File_Bytes), its one image in the
// format's own file format (Image_File_Format) or in the one given.
bool Write_Picture_File(const QImage& image, const QString& path, Picture_Format format, QString& error);
bool Write_Picture_File(const QImage& image, const QString& path, Picture_Format format, const char* file_format,
                        QString& error);
bool Write_Text_File(const std::string& text, const QString& path, QString& error);
bool Write_File_Bytes(const QByteArray& bytes, const QString& path, QString& error);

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
    int Center_Distance_Px;     // between the two images' centres
    double Center_Distance_Mm;  // the same on the screen
    // [k]: what eye k's image keeps: listed faces turned toward it, or a mesh's triangles drawn.
    std::array<std::uint64_t, 2> Eye_Faces;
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
    // Where each eye's image lies on the surface, pixels: the extent of its listed corners.
    using Extent = Image_Extent;
    std::array<Extent, 2> Image;  // [k]: eye k's image
    // Free viewing fuses the image in the left half of the picture with the one in the right half:
    // an image that runs past the middle into the other's half, by Overlap_Px, is seen doubled,
    // a jumble. Fix_Overlap_Separation is the smallest Image Separation that parts them without
    // making the mode's other limit fail, or 0 when none in the slider's range does.
    double Overlap_Px;
    int Fix_Overlap_Separation;
    // Part of an image lies beyond the picture's edge and is cut off. Fix_Scale is the largest
    // Scale slider value that brings it all in, or 0 when none does.
    bool Off_Picture;
    int Fix_Scale;
    // Parallel viewing: the nearest corner has crossed (negative) parallax, so its lines of sight
    // meet in front of the screen, which eyes set for parallel viewing cannot converge on.
    // Fix_Crossed_Separation is the smallest Image Separation that ends it without divergence,
    // or 0 when none in the slider's range does.
    bool Crossed_In_Front;
    int Fix_Crossed_Separation;
};

// From the corners the last Project_Faces wrote. `cross` is the Cross Eyed Viewing box, which the
// Scene does not keep.
Comfort_Figures Measure_Comfort(const Scene& scene, bool cross, const Screen_Geometry& screen);
// The same from the corners of the frame an Eye_Drawing drew last.
Comfort_Figures Measure_Comfort(const Scene& scene, const Eye_Drawing& drawing, bool cross,
                                const Screen_Geometry& screen);
Comfort_Figures Comfort_Of(const Scene& scene, const Frame_Corners& corners, bool cross,
                           const Screen_Geometry& screen);
// The listed faces' corners and the faces each eye keeps, from the last Project_Faces.
Frame_Corners Design_Corners(const Scene& scene);
// The verdict for the current mode, for the comfort window and the snapshot's report: one
// sentence when the pair can be free-viewed, otherwise one per problem, each with its fix.
std::string Comfort_Verdict(const Comfort_Figures& figures, const Screen_Geometry& screen);

// A picture made for one screen (anaglyph, interlaced, a 3D TV's halves, MPO, the videos)
// shows the two eyes' frames over each other, lined up on the model's centre: a point's
// parallax is then its offset between the two frames, right eye's minus left eye's, and the
// centres' distance of the free-viewing pair plays no part.
struct Screen_Parallax {
    bool Has_Corners;  // false: nothing listed, and the figures below are 0
    double Min_Px, Max_Px, Min_Mm, Max_Mm;
    // Positive parallax beyond the eye distance asks the eyes to diverge, on any screen.
    bool Diverges;
};
Screen_Parallax Measure_Screen_Parallax(const Scene& scene, const Screen_Geometry& screen);
// The same from the corners of the frame an Eye_Drawing drew last.
Screen_Parallax Measure_Screen_Parallax(const Scene& scene, const Frame_Corners& corners,
                                        const Screen_Geometry& screen);
// The verdict for the format in use: the free-viewing one for the pair and the side-by-side
// files, the one-screen figures for the others, and none for one eye alone.
std::string Format_Verdict(Picture_Format format, const Comfort_Figures& figures,
                           const Screen_Parallax& parallax, const Screen_Geometry& screen);
