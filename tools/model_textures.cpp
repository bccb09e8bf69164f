// The procedural textures of the shipped models. The device multiplies a texture by the face
// colours, so every texture is light, near white, and carries pattern rather than hue: the
// model's colours show through it. All randomness comes from an integer hash, so the images
// are the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model_generator.h"

namespace {

constexpr double Pi = std::numbers::pi;

struct Rgb {
    double r, g, b;  // 0..255
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Times(Rgb a, double s) {
    return {a.r * s, a.g * s, a.b * s};
}

std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}

double Hash01(int x, int y, std::uint32_t seed) {
    return Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) / 4294967296.0;
}

double Smooth(double t) {
    return t * t * (3 - 2 * t);
}

int Wrap(int i, int period) {
    return period > 0 ? ((i % period) + period) % period : i;
}

// Value noise in 0..1 on a unit lattice; it repeats every `period` cells along x (0: never),
// so that a texture can wrap around a sphere or a torus without a seam.
double Value_Noise(double x, double y, int period, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = Smooth(x - x0), fy = Smooth(y - y0);
    const auto at = [&](int i, int j) { return Hash01(Wrap(i, period), j, seed); };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * fx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * fx;
    return top + (bottom - top) * fy;
}

// Octaves of value noise, each twice as fine and half as strong; 0..1.
double Fractal_Noise(double x, double y, int period, int octaves, std::uint32_t seed) {
    double sum = 0, weight = 0.5, total = 0;
    for (int o = 0; o < octaves; ++o, x *= 2, y *= 2, period *= 2, weight *= 0.5) {
        sum += weight * Value_Noise(x, y, period, seed + o);
        total += weight;
    }
    return sum / total;
}

// A light stone tile with a bevelled rim and an engraved ring: every cube face shows one.
Rgb Stone_Tile(double u, double v) {
    constexpr double rim = 0.06;  // bevel width, as a share of the tile
    double shade = 0.92 + 0.12 * (Fractal_Noise(u * 8, v * 8, 8, 5, 11) - 0.5);
    const double to_left = u, to_top = v, to_right = 1 - u, to_bottom = 1 - v;
    const double nearest = std::min({to_left, to_top, to_right, to_bottom});
    if (nearest < rim) {
        const double depth = 1 - nearest / rim;                    // 1 at the very edge
        const bool lit = nearest == to_left || nearest == to_top;  // light from the upper left
        shade += lit ? 0.08 * depth : -0.28 * depth;
    }
    const double r = std::hypot(u - 0.5, v - 0.5);
    shade -= 0.22 * std::exp(-std::pow((r - 0.28) / 0.012, 2));  // the groove
    shade += 0.06 * std::exp(-std::pow((r - 0.30) / 0.010, 2));  // its lit far edge
    return Times({250, 246, 238}, std::clamp(shade, 0.0, 1.0));
}

// White marble with grey-blue veins, seamless across u for the sphere's longitude.
Rgb Marble(double u, double v) {
    const double turbulence = Fractal_Noise(u * 6, v * 6, 6, 5, 23);
    const double phase = 2 * Pi * 3 * u + 9 * v + 7 * turbulence;  // three whole waves across u
    const double vein = std::pow(1 - std::fabs(std::sin(phase)), 6);
    const double cloud = 0.96 + 0.04 * Fractal_Noise(u * 4, v * 4, 4, 4, 29);
    return Times(Mix({248, 247, 244}, {120, 132, 158}, 0.85 * vein), cloud);
}

// Light wood with its grain along u, the length of a bar.
Rgb Wood(double u, double v) {
    const double warp = 1.3 * Fractal_Noise(u * 3, v * 3, 0, 4, 37);
    const double rings = 9 * v + warp + 0.12 * std::sin(2 * Pi * 2 * u);
    const double band = std::pow(0.5 + 0.5 * std::cos(2 * Pi * rings), 3);
    const double fibre = 0.95 + 0.05 * Value_Noise(u * 96, v * 6, 0, 41);
    return Times(Mix({240, 214, 172}, {190, 140, 96}, band), fibre);
}

// Sprinkles: short rounded sticks, one per cell of a jittered grid so that they neither
// crowd nor leave gaps. Returns the share of the pixel a stick covers and its colour.
struct Cover {
    double Share;
    Rgb Color;
};

Cover Sprinkle_At(double x, double y) {
    constexpr int grid = 16;  // cells across the image
    constexpr double cell = 1.0 / grid;
    const Rgb colors[] = {{80, 150, 255},  {255, 226, 70},  {110, 220, 120},
                          {255, 140, 190}, {190, 120, 255}, {255, 130, 90}};
    Cover best{0, {}};
    const int cx = static_cast<int>(std::floor(x / cell)), cy = static_cast<int>(std::floor(y / cell));
    for (int j = cy - 1; j <= cy + 1; ++j)
        for (int i = cx - 1; i <= cx + 1; ++i) {
            const int wi = Wrap(i, grid);
            const double px = (i + 0.2 + 0.6 * Hash01(wi, j, 51)) * cell,
                         py = (j + 0.2 + 0.6 * Hash01(wi, j, 52)) * cell;
            const double angle = Pi * Hash01(wi, j, 53);
            const double half_length = 0.022, radius = 0.0075;
            const double dx = std::cos(angle) * half_length, dy = std::sin(angle) * half_length;
            // Distance from the pixel to the stick's centre line, a segment.
            const double qx = x - px, qy = y - py;
            const double t = std::clamp((qx * dx + qy * dy) / (dx * dx + dy * dy), -1.0, 1.0);
            const double d = std::hypot(qx - t * dx, qy - t * dy);
            const double share =
                std::clamp((radius - d) * Texture_Size + 0.5, 0.0, 1.0);  // a pixel of smoothing
            if (share > best.Share) best = {share, colors[Hash(wi, j, 54) % std::size(colors)]};
        }
    return best;
}

// The doughnut: sprinkles on white icing over the upper part of the tube (v up to 7/13 in the
// model's mapping), and plain dough with a few dark flecks below.
Rgb Sprinkles(double u, double v) {
    constexpr double icing_end = 7.0 / 13;
    if (v < icing_end) {
        const Rgb icing = Times({252, 250, 250}, 0.97 + 0.03 * Fractal_Noise(u * 16, v * 16, 16, 3, 61));
        // Sticks stay clear of the icing's lower edge so none runs onto the dough.
        const Cover c = v > 0.02 && v < icing_end - 0.05 ? Sprinkle_At(u, v) : Cover{0, {}};
        return Mix(icing, c.Color, c.Share);
    }
    const double crumb = Fractal_Noise(u * 24, v * 24, 24, 4, 71);
    const double fleck = Value_Noise(u * 90, v * 90, 90, 73) > 0.93 ? 0.85 : 1.0;
    return Times({252, 240, 218}, (0.92 + 0.08 * crumb) * fleck);
}

Rgb Texel(Texture_Pattern pattern, double u, double v) {
    switch (pattern) {
        case Texture_Pattern::Stone_Tile: return Stone_Tile(u, v);
        case Texture_Pattern::Marble: return Marble(u, v);
        case Texture_Pattern::Wood: return Wood(u, v);
        case Texture_Pattern::Sprinkles: return Sprinkles(u, v);
    }
    return {255, 255, 255};
}

int Channel(double value) {
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
}

}  // namespace

QImage Make_Texture(Texture_Pattern pattern) {
    QImage image(Texture_Size, Texture_Size, QImage::Format_RGB32);
    for (int y = 0; y < Texture_Size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < Texture_Size; ++x) {
            // Sampled at pixel centres, u and v in 0..1 as the model's texture coordinates.
            const Rgb c = Texel(pattern, (x + 0.5) / Texture_Size, (y + 0.5) / Texture_Size);
            line[x] = qRgb(Channel(c.r), Channel(c.g), Channel(c.b));
        }
    }
    return image;
}
