// The thumbnail's view and its square cut.

#include "thumbnail.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

namespace {

// A three-quarter view: tipped towards the viewer and turned to show a second side, so that a
// box reads as a box and not as a square.
constexpr Rotation Thumbnail_Turn{0.45f, 0.6f};
constexpr double Margin = 0.06;  // of the model's larger side, on each side

bool Parse_Size(const std::string& text, int& size) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    size = std::stoi(text);
    return size >= Min_Thumbnail_Size && size <= Max_Thumbnail_Size;
}

// The box of pixels that are not the cleared background; empty when there are none.
QRect Drawn_Box(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    int left = rgb.width(), right = -1, top = rgb.height(), bottom = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x) {
            if ((row[x] & 0xffffff) == 0) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

std::string Thumbnail_Usage() {
    return "usage: duomira-thumbnailer [-h|--help] [-s|--size N] INPUT OUTPUT.png";
}

bool Parse_Thumbnail_Options(const std::vector<std::string>& args, Thumbnail_Options& o, std::string& error) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            o.Help = true;
        } else if (a == "-s" || a == "--size") {
            if (i + 1 == args.size() || !Parse_Size(args[++i], o.Size)) {
                error = a + " needs a number of pixels from " + std::to_string(Min_Thumbnail_Size) + " to " +
                        std::to_string(Max_Thumbnail_Size);
                return false;
            }
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return false;
        } else {
            operands.push_back(a);
        }
    }
    if (o.Help) return true;
    if (operands.size() != 2 || operands[0].empty() || operands[1].empty()) {
        error = "expected INPUT and OUTPUT.png";
        return false;
    }
    o.Input = operands[0], o.Output = operands[1];
    return true;
}

Snapshot_Options Thumbnail_Snapshot(const Thumbnail_Options& o) {
    Snapshot_Options s;
    // Always a path, so that a file named "Cube" is that file and not the shipped entry.
    s.Picture.Model = QFileInfo(QString::fromStdString(o.Input)).absoluteFilePath().toStdString();
    s.Picture.Format = Picture_Format::Left;
    s.Picture.Lighting = Lighting_Mode::Gouraud;
    s.Picture.Texture = true;
    s.Picture.Rotations = {Thumbnail_Turn};
    // The model spans about half the surface's height at zoom 1 (281 pixels).
    s.Picture.Zoom = std::clamp(static_cast<int>(std::ceil(o.Size / 140.0)), 1, 8);
    s.Output = o.Output;
    s.Publish_Imports = false;
    return s;
}

QImage Square_Thumbnail(const QImage& eye, int size) {
    QRect box = Drawn_Box(eye);
    if (box.isEmpty()) box = QRect(0, 0, eye.height(), eye.height()).translated((eye.width() - eye.height()) / 2, 0);
    const int side = static_cast<int>(std::ceil(std::max(box.width(), box.height()) * (1 + 2 * Margin)));
    QRect square(0, 0, side, side);
    square.moveCenter(box.center());
    // copy() fills what lies outside the frame with zeros: the black of the background.
    const QImage cut = eye.convertToFormat(QImage::Format_RGB32).copy(square);
    return cut.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
