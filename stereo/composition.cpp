// The stereo formats built from the eye images: side by side for JPS and PNS, and red-cyan
// anaglyphs, each a fixed pair of colour matrices.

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

const Anaglyph_Matrices& Matrices_Of(Anaglyph_Mode mode) {
    switch (mode) {
        case Anaglyph_Mode::Dubois: return Dubois;
        case Anaglyph_Mode::Half_Colour: return Half_Colour;
        case Anaglyph_Mode::Gray: return Gray;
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

QImage Compose_Picture(const Stereo_Frames& frames, Picture_Format format, Anaglyph_Mode mode) {
    switch (format) {
        case Picture_Format::Pair: return frames.Pair;
        case Picture_Format::Jps:
        case Picture_Format::Pns: return Side_By_Side(frames.Eye[Right_Eye], frames.Eye[Left_Eye]);
        case Picture_Format::Anaglyph: return Anaglyph(frames.Eye[Left_Eye], frames.Eye[Right_Eye], mode);
        case Picture_Format::Left: return frames.Eye[Left_Eye];
        case Picture_Format::Right: return frames.Eye[Right_Eye];
    }
    return frames.Pair;
}

const char* Image_File_Format(Picture_Format format) {
    return format == Picture_Format::Jps ? "JPG" : "PNG";
}

const char* Picture_Suffix(Picture_Format format) {
    switch (format) {
        case Picture_Format::Jps: return ".jps";
        case Picture_Format::Pns: return ".pns";
        default: return ".png";
    }
}
