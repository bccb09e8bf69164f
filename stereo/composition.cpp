// The stereo formats built from the eye images: side by side for JPS and PNS, anaglyphs (each a
// fixed pair of colour matrices), the frame-compatible halves 3D TVs read, and the eyes woven on
// the screen's rows, columns or squares for passive screens and projectors.

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "stereo.h"

namespace {

using Matrix = std::array<std::array<double, 3>, 3>;  // [output channel][input channel], RGB

struct Anaglyph_Matrices {
    Matrix Left, Right;  // output = Left . left pixel + Right . right pixel
};

// ITU-R BT.601 luma weights; they sum to 1, so a gray pixel keeps its value.
constexpr std::array<double, 3> Luma{0.299, 0.587, 0.114};
constexpr std::array<double, 3> None{0, 0, 0};

// The least-squares red-cyan matrices of E. Dubois, "A projection method to generate anaglyph
// stereo images", Proc. IEEE ICASSP 2001, vol. 3, pp. 1661-1664, in the red-cyan form the author
// published with it. Applied to the 8-bit values as stored, as viewers of anaglyphs commonly
// do; the negative weights and the blue weight above 1 are why the result must be held in 0..255.
constexpr Anaglyph_Matrices Dubois{
    {{{0.437, 0.449, 0.164}, {-0.062, -0.062, -0.024}, {-0.048, -0.050, -0.017}}},
    {{{-0.011, -0.032, -0.007}, {0.377, 0.761, 0.009}, {-0.026, -0.093, 1.234}}},
};
// Half-colour: the left eye's luma in red, the right eye's own green and blue.
constexpr Anaglyph_Matrices Half_Colour{{{Luma, None, None}}, {{None, {0, 1, 0}, {0, 0, 1}}}};
// Gray: the left eye's luma in red, the right eye's in green and blue.
constexpr Anaglyph_Matrices Gray{{{Luma, None, None}}, {{None, Luma, Luma}}};
// The least-squares green-magenta matrices the same author published for LCD screens: the left
// eye behind the green filter, the right one behind the magenta. Each output channel's weights
// over both eyes sum to 1 within 0.001, as the red-cyan ones do.
constexpr Anaglyph_Matrices Green_Magenta{
    {{{-0.062, -0.158, -0.039}, {0.284, 0.668, 0.143}, {-0.015, -0.027, 0.021}}},
    {{{0.529, 0.705, 0.024}, {-0.016, -0.015, -0.065}, {0.009, 0.075, 0.937}}},
};

const Anaglyph_Matrices& Matrices_Of(Anaglyph_Mode mode) {
    switch (mode) {
        case Anaglyph_Mode::Dubois: return Dubois;
        case Anaglyph_Mode::Half_Colour: return Half_Colour;
        case Anaglyph_Mode::Gray: return Gray;
        case Anaglyph_Mode::Green_Magenta: return Green_Magenta;
    }
    return Dubois;
}

int Channel(const Matrix& left, const Matrix& right, int c, const std::array<double, 3>& l,
            const std::array<double, 3>& r) {
    double sum = 0;
    for (int i = 0; i < 3; ++i) sum += left[c][i] * l[i] + right[c][i] * r[i];
    return std::clamp(static_cast<int>(std::lround(sum)), 0, 255);
}

std::array<double, 3> Rgb(QRgb p) {
    return {static_cast<double>(qRed(p)), static_cast<double>(qGreen(p)), static_cast<double>(qBlue(p))};
}

}  // namespace

QImage Side_By_Side(const QImage& right, const QImage& left) {
    QImage both(right.width() + left.width(), std::max(right.height(), left.height()), QImage::Format_RGB32);
    both.fill(Qt::black);
    QPainter painter(&both);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), right);
    painter.drawImage(QPoint(right.width(), 0), left);
    return both;
}

QImage Anaglyph(const QImage& left, const QImage& right, Anaglyph_Mode mode) {
    const Anaglyph_Matrices& m = Matrices_Of(mode);
    const QImage l = left.convertToFormat(QImage::Format_RGB32);
    const QImage r = right.convertToFormat(QImage::Format_RGB32);
    QImage out(l.size().boundedTo(r.size()), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto* lrow = reinterpret_cast<const QRgb*>(l.constScanLine(y));
        const auto* rrow = reinterpret_cast<const QRgb*>(r.constScanLine(y));
        auto* orow = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const std::array<double, 3> lp = Rgb(lrow[x]), rp = Rgb(rrow[x]);
            orow[x] = qRgb(Channel(m.Left, m.Right, 0, lp, rp), Channel(m.Left, m.Right, 1, lp, rp),
                           Channel(m.Left, m.Right, 2, lp, rp));
        }
    }
    return out;
}

namespace {

// The image drawn into a picture of `size` at `place`, squeezed to `fit` (smoothly: each
// picture pixel a weighted mean of the ones it covers, the same on every run and machine with
// the same Qt).
void Draw_Squeezed(QPainter& painter, const QImage& eye, QRect place) {
    painter.drawImage(place.topLeft(),
                      eye.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

QImage Black(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// A video's 4:2:0 frames need even sides: one black row or column more where a side is odd.
QSize Even(QSize size) {
    return {size.width() + (size.width() & 1), size.height() + (size.height() & 1)};
}

QImage Padded_To_Even(const QImage& image) {
    if (Even(image.size()) == image.size()) return image;
    QImage padded = Black(Even(image.size()));
    QPainter painter(&padded);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPoint(0, 0), image);
    return padded;
}

// Whether screen pixel (x, y) belongs to the left eye, before any swap.
bool Left_Eye_At(Picture_Format format, int x, int y) {
    switch (format) {
        case Picture_Format::Row_Interlaced: return (y & 1) == 0;
        case Picture_Format::Column_Interlaced: return (x & 1) == 0;
        default: return ((x + y) & 1) == 0;
    }
}

}  // namespace

QImage Half_Side_By_Side(const QImage& left, const QImage& right, QSize size) {
    QImage both = Black(size);
    QPainter painter(&both);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int half = size.width() / 2;
    Draw_Squeezed(painter, left, QRect(0, 0, half, size.height()));
    Draw_Squeezed(painter, right, QRect(half, 0, size.width() - half, size.height()));
    return both;
}

QImage Top_And_Bottom(const QImage& left, const QImage& right, QSize size) {
    QImage both = Black(size);
    QPainter painter(&both);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int half = size.height() / 2;
    Draw_Squeezed(painter, left, QRect(0, 0, size.width(), half));
    Draw_Squeezed(painter, right, QRect(0, half, size.width(), size.height() - half));
    return both;
}

QImage Interlaced(const QImage& left, const QImage& right, Picture_Format format,
                  const Picture_Placement& placement) {
    const QImage l = left.convertToFormat(QImage::Format_RGB32);
    const QImage r = right.convertToFormat(QImage::Format_RGB32);
    QImage out(l.size().boundedTo(r.size()), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        const auto* lrow = reinterpret_cast<const QRgb*>(l.constScanLine(y));
        const auto* rrow = reinterpret_cast<const QRgb*>(r.constScanLine(y));
        auto* orow = reinterpret_cast<QRgb*>(out.scanLine(y));
        // Screen positions may be negative (a window partly off the left of the screen): & 1
        // still gives their parity in two's complement.
        const int screen_y = placement.Screen_Y + y;
        for (int x = 0; x < out.width(); ++x) {
            const bool left_here = Left_Eye_At(format, placement.Screen_X + x, screen_y) != placement.Swap;
            orow[x] = left_here ? lrow[x] : rrow[x];
        }
    }
    return out;
}

QImage Compose_Picture(const Stereo_Frames& frames, Picture_Format format, Anaglyph_Mode mode,
                       const Picture_Placement& placement) {
    const QImage& left = frames.Eye[Left_Eye];
    const QImage& right = frames.Eye[Right_Eye];
    const QSize size = placement.Size.isEmpty() ? left.size() : placement.Size;
    switch (format) {
        case Picture_Format::Pair: return frames.Pair;
        case Picture_Format::Jps:
        case Picture_Format::Pns: return Side_By_Side(right, left);
        case Picture_Format::Mpo:
        case Picture_Format::Wiggle: return Side_By_Side(left, right);
        case Picture_Format::Sbs_Video: return Padded_To_Even(Side_By_Side(left, right));
        case Picture_Format::Half_Sbs_Video: return Half_Side_By_Side(left, right, Even(size));
        case Picture_Format::Anaglyph: return Anaglyph(left, right, mode);
        case Picture_Format::Left: return left;
        case Picture_Format::Right: return right;
        case Picture_Format::Half_Sbs: return Half_Side_By_Side(left, right, size);
        case Picture_Format::Top_Bottom: return Top_And_Bottom(left, right, size);
        case Picture_Format::Row_Interlaced:
        case Picture_Format::Column_Interlaced:
        case Picture_Format::Checkerboard: return Interlaced(left, right, format, placement);
    }
    return frames.Pair;
}

QImage Compose_Picture(const Stereo_Frames& frames, Picture_Format format, Anaglyph_Mode mode) {
    return Compose_Picture(frames, format, mode, Picture_Placement{});
}

namespace {

QImage Scaled_To(const QImage& image, QSize size) {
    return image.size() == size ? image : image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

QImage Compose_For_Screen(const Stereo_Frames& frames, const Stereo_Mode& mode, QSize screen,
                          const Picture_Placement& placement) {
    if (mode.Format == Picture_Format::Half_Sbs || mode.Format == Picture_Format::Top_Bottom) {
        Picture_Placement whole = placement;
        whole.Size = screen;
        return Compose_Picture(frames, mode.Format, mode.Anaglyph, whole);
    }
    const QImage& shape = mode.Format == Picture_Format::Pair ? frames.Pair : frames.Eye[Left_Eye];
    const QSize fit = shape.size().scaled(screen, Qt::KeepAspectRatio);
    const QPoint at((screen.width() - fit.width()) / 2, (screen.height() - fit.height()) / 2);
    Stereo_Frames scaled;
    scaled.Pair = Scaled_To(frames.Pair, fit);
    for (int k = 0; k < Eye_Count; ++k) scaled.Eye[k] = Scaled_To(frames.Eye[k], fit);
    const Picture_Placement there{placement.Screen_X + at.x(), placement.Screen_Y + at.y(), placement.Swap, {}};
    QImage whole = Black(screen);
    QPainter painter(&whole);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(at, Compose_Picture(scaled, mode.Format, mode.Anaglyph, there));
    return whole;
}

const char* Image_File_Format(Picture_Format format) {
    return format == Picture_Format::Jps || format == Picture_Format::Mpo ? "JPG" : "PNG";
}

const char* Picture_Suffix(Picture_Format format) {
    switch (format) {
        case Picture_Format::Jps: return ".jps";
        case Picture_Format::Pns: return ".pns";
        case Picture_Format::Mpo: return ".mpo";
        case Picture_Format::Sbs_Video:
        case Picture_Format::Half_Sbs_Video: return ".mp4";
        default: return ".png";
    }
}

const char* File_Format_Named(const QString& path, Picture_Format format) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (Is_Video(format)) return nullptr;
    if (format == Picture_Format::Mpo) return suffix.isEmpty() || suffix == "mpo" ? "MPO" : nullptr;
    if (format == Picture_Format::Wiggle)
        return suffix.isEmpty() || suffix == "png" || suffix == "apng" ? "PNG" : nullptr;
    if (suffix.isEmpty()) return Image_File_Format(format);
    if (suffix == "png" || suffix == "pns") return "PNG";
    if (suffix == "jpg" || suffix == "jpeg" || suffix == "jps") return "JPG";
    return nullptr;
}

bool Is_Interlaced(Picture_Format format) {
    return format == Picture_Format::Row_Interlaced || format == Picture_Format::Column_Interlaced ||
           format == Picture_Format::Checkerboard;
}

bool Is_One_Screen(Picture_Format format) {
    return format == Picture_Format::Anaglyph || Is_Interlaced(format) || format == Picture_Format::Half_Sbs ||
           format == Picture_Format::Top_Bottom || format == Picture_Format::Mpo ||
           format == Picture_Format::Wiggle || Is_Video(format);
}

bool Is_Video(Picture_Format format) {
    return format == Picture_Format::Sbs_Video || format == Picture_Format::Half_Sbs_Video;
}
