// The model's one texture: the diffuse images of its materials, found beside the input or
// embedded in it, kept alone or packed side by side into an atlas.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "mesh.h"

namespace {

constexpr int Max_Side = 1024;  // texels, the written image's largest side
constexpr int Blank_Side = 8;   // the white image of a model without texture
constexpr qint64 Max_Image_Bytes = qint64(256) << 20;
constexpr int Max_Decoded_Side = 16384;  // texels, before downscaling
constexpr float Uv_Slack = 1e-4f;        // coordinates this close outside [0,1] still count as inside

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Only a regular file: a name that leads to a pipe or a device would never finish reading.
bool Is_Regular_File(const QString& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path.toStdString(), ec);
}

// Follows `relative` from `dir` one name at a time, taking a name that differs only in case
// when the exact one is missing; files made on other systems often disagree with their images'
// names in case.
std::optional<QString> Find_Ignoring_Case(const QDir& dir, const QString& relative) {
    QString at = dir.absolutePath();
    const QStringList parts = relative.split('/', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        const QString exact = at + "/" + part;
        if (part == "." || part == ".." || QFileInfo::exists(exact)) {
            at = exact;
            continue;
        }
        const QStringList entries =
            QDir(at).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const QString& e) {
            return e.compare(part, Qt::CaseInsensitive) == 0;
        });
        if (match == entries.end()) return std::nullopt;
        at += "/" + *match;
    }
    return Is_Regular_File(at) ? std::optional<QString>(at) : std::nullopt;
}

std::string Absolute(const QString& path) {
    return std::filesystem::absolute(path.toStdString()).lexically_normal().string();
}

// An image inside the input's folder, or nothing; for one that exists outside it the reason is
// noted (the first), for the import to refuse if nothing inside the folder stands in for it.
std::optional<QString> Inside(const QDir& dir, std::optional<QString> found, std::string& outside) {
    if (!found) return found;
    const std::filesystem::path folder = Absolute(dir.absolutePath());
    if (Within_Model_Folder(folder, found->toStdString())) return found;
    if (outside.empty()) outside = Outside_Folder_Message(folder, found->toStdString());
    return std::nullopt;
}

// The image a material names: relative to the input's folder with '\' read as '/', or, for a
// path from the author's own machine, by its last name in the input's folder. Only what lies in
// that folder or below it is taken.
std::optional<QString> Locate_Image(const std::string& input_path, const std::string& reference,
                                    std::string& outside) {
    QString ref = Q(reference).replace('\\', '/');
    if (ref.startsWith("file://")) ref = ref.mid(7);
    const QDir dir = QFileInfo(Q(input_path)).absoluteDir();
    const bool absolute = ref.startsWith('/') || (ref.size() > 1 && ref[1] == ':');
    if (absolute && Is_Regular_File(ref))
        if (auto found = Inside(dir, ref, outside)) return found;
    if (!absolute)
        if (auto found = Inside(dir, Find_Ignoring_Case(dir, ref), outside)) return found;
    const QString last = ref.section('/', -1);
    if (!last.isEmpty() && last != ref)
        if (auto found = Inside(dir, Find_Ignoring_Case(dir, last), outside)) return found;
    return std::nullopt;
}

// The path a material's reference names when taken as it is written.
std::string Expected_Place(const std::string& input_path, const std::string& reference) {
    QString ref = Q(reference).replace('\\', '/');
    if (ref.startsWith("file://")) ref = ref.mid(7);
    if (ref.startsWith('/')) return Absolute(ref);
    return Absolute(QFileInfo(Q(input_path)).absoluteDir().filePath(ref));
}

QImage Decode(QIODevice& device) {
    QImageReader reader(&device);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > Max_Decoded_Side || size.height() > Max_Decoded_Side)) return {};
    QImage image = reader.read();
    if (image.isNull()) return {};
    return image.convertToFormat(QImage::Format_RGB32);
}

// Decodes a material's image; empty with a warning when it cannot be had. Raises Import_Error
// when the image it names lies outside the input's folder and nothing inside stands in for it.
QImage Material_Image(const Material& m, const std::string& input_path, std::vector<std::string>& warnings,
                      std::vector<std::string>& sources) {
    if (!m.Embedded_Pixels.isNull()) return m.Embedded_Pixels.convertToFormat(QImage::Format_RGB32);
    if (!m.Embedded.isEmpty()) {
        QByteArray bytes = m.Embedded;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImage image = Decode(buffer);
        if (image.isNull()) warnings.push_back("the embedded image " + m.Texture + " cannot be decoded");
        return image;
    }
    std::string outside;
    const std::optional<QString> path = Locate_Image(input_path, m.Texture, outside);
    if (!path && !outside.empty()) throw Import_Error(outside);
    // The file read, or where the image would be first looked for: putting it there later
    // changes the result.
    sources.push_back(path ? Absolute(*path) : Expected_Place(input_path, m.Texture));
    if (!path) {
        warnings.push_back("texture " + m.Texture + " not found");
        return {};
    }
    QFile file(*path);
    QImage image;
    if (QFileInfo(*path).size() <= Max_Image_Bytes && file.open(QIODevice::ReadOnly)) image = Decode(file);
    if (image.isNull()) warnings.push_back("texture " + m.Texture + " cannot be decoded");
    return image;
}

QImage Fit(const QImage& image, int max_side) {
    if (image.width() <= max_side && image.height() <= max_side) return image;
    return image.scaled(max_side, max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

Vec2 Corner_Uv(const Import_Mesh& mesh, std::uint32_t v) {
    const Vertex& vx = mesh.Vertices[v];
    return (vx.Flags & Has_Uv) ? vx.Uv : Vec2{};
}

bool Inside_Unit_Square(const Vec2& uv) {
    return uv.u >= -Uv_Slack && uv.u <= 1 + Uv_Slack && uv.v >= -Uv_Slack && uv.v <= 1 + Uv_Slack;
}

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

struct Usage {
    std::size_t Faces = 0;
    bool All_Inside = true;  // every corner's coordinates within [0,1]
    bool All_Have_Uv = true;
};

void Count_Use(const Import_Mesh& mesh, Usage& u, const auto& corners) {
    ++u.Faces;
    for (std::uint32_t v : corners) {
        u.All_Inside = u.All_Inside && Inside_Unit_Square(Corner_Uv(mesh, v));
        u.All_Have_Uv = u.All_Have_Uv && (mesh.Vertices[v].Flags & Has_Uv);
    }
}

std::map<std::uint32_t, Usage> Material_Usage(const Import_Mesh& mesh, const Reduction& reduction) {
    std::map<std::uint32_t, Usage> use;
    if (reduction.Whole_Mesh) {
        // One look-up a run of triangles of one material, not one a triangle.
        std::uint32_t material = 0;
        Usage* u = nullptr;
        for (const Triangle& t : mesh.Triangles) {
            if (u == nullptr || t.Material != material) u = &use[material = t.Material];
            Count_Use(mesh, *u, t.V);
        }
        return use;
    }
    for (const Face& f : reduction.Faces) Count_Use(mesh, use[f.Material], f.V);
    return use;
}

void Set_Uvs(const Import_Mesh& mesh, Reduction& reduction, const auto& map) {
    if (reduction.Whole_Mesh) {
        for (std::size_t t = 0; t < mesh.Triangles.size(); ++t)
            for (int k = 0; k < 3; ++k)
                reduction.Corner_Uv[3 * t + k] =
                    map(mesh.Triangles[t].Material, Corner_Uv(mesh, mesh.Triangles[t].V[k]));
        return;
    }
    for (Face& f : reduction.Faces)
        for (int j = 0; j < 4; ++j) f.Uv[j] = map(f.Material, Corner_Uv(mesh, f.V[j]));
}

int Power_Of_Two_At_Most(int x) {
    int p = 1;
    while (p * 2 <= x) p *= 2;
    return p;
}

// Square cells in a grid, one per image and a white one for faces without an image. Each image
// is stretched to its cell: the coordinates are fractions of the image, so nothing is distorted
// on the model. Coordinates keep half a texel from the cell's edge so that no neighbour shows.
Texture_Result Pack_Atlas(const Import_Mesh& mesh, Reduction& reduction,
                          const std::map<std::uint32_t, QImage>& images, bool white_cell) {
    const int cells = static_cast<int>(images.size()) + (white_cell ? 1 : 0);
    const int cols = static_cast<int>(std::ceil(std::sqrt(double(cells))));
    const int rows = (cells + cols - 1) / cols;
    int largest = 1;
    for (const auto& [m, image] : images) largest = std::max({largest, image.width(), image.height()});
    const int cell = std::min(Power_Of_Two_At_Most(Max_Side / cols), Power_Of_Two_At_Most(largest * 2 - 1));
    QImage atlas(cols * cell, rows * cell, QImage::Format_RGB32);
    atlas.fill(Qt::white);
    std::map<std::uint32_t, int> slot;
    {
        QPainter painter(&atlas);
        int i = 0;
        for (const auto& [m, image] : images) {
            painter.drawImage(QRect((i % cols) * cell, (i / cols) * cell, cell, cell),
                              image.scaled(cell, cell, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            slot[m] = i++;
        }
    }
    const int white = static_cast<int>(images.size());
    const float w = float(atlas.width()), h = float(atlas.height());
    Set_Uvs(mesh, reduction, [&](std::uint32_t material, Vec2 uv) {
        const auto found = slot.find(material);
        const int i = found == slot.end() ? white : found->second;
        const float x0 = float((i % cols) * cell), y0 = float((i / cols) * cell);
        if (found == slot.end()) return Vec2{(x0 + cell * 0.5f) / w, (y0 + cell * 0.5f) / h};
        return Vec2{(x0 + 0.5f + Clamp01(uv.u) * float(cell - 1)) / w,
                    (y0 + 0.5f + Clamp01(uv.v) * float(cell - 1)) / h};
    });
    Texture_Result out;
    out.Image = atlas;
    out.Materials = static_cast<int>(images.size());
    return out;
}

Texture_Result Blank_Texture(const Import_Mesh& mesh, Reduction& reduction) {
    Texture_Result out;
    out.Image = QImage(Blank_Side, Blank_Side, QImage::Format_RGB32);
    out.Image.fill(Qt::white);
    Set_Uvs(mesh, reduction, [](std::uint32_t, Vec2) { return Vec2{0.5f, 0.5f}; });
    return out;
}

}  // namespace

Texture_Result Build_Texture(const Import_Mesh& mesh, const std::string& input_path, Reduction& reduction) {
    const std::map<std::uint32_t, Usage> use = Material_Usage(mesh, reduction);
    std::vector<std::string> warnings, out_sources;
    std::map<std::uint32_t, QImage> images;  // of the materials in use that have one
    for (const auto& [m, u] : use) {
        const Material& material = mesh.Materials[m];
        if (material.Texture.empty() || !u.All_Have_Uv) continue;
        QImage image = Material_Image(material, input_path, warnings, out_sources);
        if (!image.isNull()) images[m] = image;
    }
    Texture_Result out;
    const bool untextured_faces = images.size() < use.size();
    const bool all_inside =
        std::all_of(images.begin(), images.end(), [&](const auto& e) { return use.at(e.first).All_Inside; });
    if (images.empty()) {
        out = Blank_Texture(mesh, reduction);
    } else if (images.size() == 1 && !untextured_faces) {
        out.Image = Fit(images.begin()->second, Max_Side);
        out.Materials = 1;
        Set_Uvs(mesh, reduction, [](std::uint32_t, Vec2 uv) { return uv; });
    } else if (all_inside) {
        out = Pack_Atlas(mesh, reduction, images, untextured_faces);
    } else {
        // Repeating coordinates need the whole image: keep the image of the most faces.
        const auto dominant = std::max_element(
            images.begin(), images.end(),
            [&](const auto& a, const auto& b) { return use.at(a.first).Faces < use.at(b.first).Faces; });
        const std::uint32_t kept = dominant->first;
        out.Image = Fit(dominant->second, Max_Side);
        out.Materials = 1;
        if (images.size() > 1)
            warnings.push_back("kept one texture and dropped " + std::to_string(images.size() - 1) +
                               ": their coordinates repeat, so they cannot share one image");
        Set_Uvs(mesh, reduction, [kept](std::uint32_t m, Vec2 uv) { return m == kept ? uv : Vec2{}; });
    }
    out.Warnings.insert(out.Warnings.begin(), warnings.begin(), warnings.end());
    out.Sources = std::move(out_sources);
    return out;
}
