#include "import_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>

#include "image/image.h"
#include "model/model_file.h"

Loaded_Model Load_Output(const std::filesystem::path& root, const std::string& name) {
    Loaded_Model m;
    m.Model = std::make_unique<Scene>();
    std::int32_t texture_result = Image_Ok;
    m.Failure = Try_Load_Model(*m.Model, root.string(), name + ".def", [&](const std::string& texture) {
        QImage image;
        texture_result = Read_Texture_Image(root.string(), texture, image);
    });
    if (m.Failure.empty() && texture_result != Image_Ok)
        m.Failure = "texture " + std::to_string(texture_result);
    m.Texture = QImage(QString::fromStdString((root / "Textures" / (name + ".png")).string()));
    return m;
}

double Radius(const Scene& scene) {
    double r = 0;
    for (int f = 1; f <= scene.Face_Count; ++f)
        for (int k = 0; k < 4; ++k) {
            const Vector3 v = scene.Faces[f].Vertex[k];
            r = std::max(r, std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z));
        }
    return r;
}

int Faces_Facing_In(const Scene& scene) {
    double c[3] = {0, 0, 0};
    for (int f = 1; f <= scene.Face_Count; ++f)
        for (int k = 0; k < 4; ++k) {
            const Vector3 v = scene.Faces[f].Vertex[k];
            c[0] += v.x, c[1] += v.y, c[2] += v.z;
        }
    for (double& x : c) x /= 4.0 * scene.Face_Count;
    int in = 0;
    for (int f = 1; f <= scene.Face_Count; ++f) {
        const Face_Record& face = scene.Faces[f];
        double centre[3] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            centre[0] += face.Vertex[k].x, centre[1] += face.Vertex[k].y, centre[2] += face.Vertex[k].z;
        const double d = (centre[0] / 3 - c[0]) * face.Normal.x + (centre[1] / 3 - c[1]) * face.Normal.y +
                         (centre[2] / 3 - c[2]) * face.Normal.z;
        if (!(d > 0)) ++in;
    }
    return in;
}

// Drawn by duomira-snapshot, run as a program like the importer: the importer's tests link
// nothing of the device.
QImage Render_Default_View(const std::filesystem::path& root, const std::string& name, bool textured) {
    Scratch_Dir out;
    const std::string picture = out / "view.png";
    std::vector<std::string> args;
    if (textured) args.push_back("--texture");
    args.push_back((root / "Models" / (name + ".def")).string());
    args.push_back(picture);
    const Run_Result r = Run_Program(std::string(DUOMIRA_SNAPSHOT), args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    return QImage(QString::fromStdString(picture));
}

int Lit_Pixels(const QImage& frame) {
    int lit = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) lit += (frame.pixel(x, y) & 0xFFFFFF) != 0;
    return lit;
}

std::vector<std::string> Files_In(const std::filesystem::path& dir) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(std::filesystem::relative(e.path(), dir).string());
    return files;
}

std::string Fixture(const std::string& name) {
    return std::string(DUOMIRA_SOURCE_DIR) + "/tests/import/fixtures/" + name;
}

namespace {

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc >> 1 ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(value >> (8 * i) & 0xFF);
}

}  // namespace

void Write_Stored_Zip(const std::filesystem::path& path,
                      const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string body, directory;
    for (const auto& [name, bytes] : entries) {
        const auto offset = static_cast<std::uint32_t>(body.size());
        const std::uint32_t crc = Crc32(bytes), size = static_cast<std::uint32_t>(bytes.size());
        const auto name_size = static_cast<std::uint32_t>(name.size());
        // Version 2.0, no flags, stored, no time, then the sizes and the name.
        Put(body, 0x04034b50, 4), Put(body, 20, 2), Put(body, 0, 2), Put(body, 0, 2), Put(body, 0, 4);
        Put(body, crc, 4), Put(body, size, 4), Put(body, size, 4), Put(body, name_size, 2), Put(body, 0, 2);
        body += name + bytes;
        Put(directory, 0x02014b50, 4), Put(directory, 20, 2), Put(directory, 20, 2), Put(directory, 0, 2);
        Put(directory, 0, 2), Put(directory, 0, 4), Put(directory, crc, 4), Put(directory, size, 4);
        Put(directory, size, 4), Put(directory, name_size, 2), Put(directory, 0, 2), Put(directory, 0, 2);
        Put(directory, 0, 2), Put(directory, 0, 2), Put(directory, 0, 4), Put(directory, offset, 4);
        directory += name;
    }
    const auto count = static_cast<std::uint32_t>(entries.size());
    std::string end;
    Put(end, 0x06054b50, 4), Put(end, 0, 2), Put(end, 0, 2), Put(end, count, 2), Put(end, count, 2);
    Put(end, static_cast<std::uint32_t>(directory.size()), 4),
        Put(end, static_cast<std::uint32_t>(body.size()), 4);
    Put(end, 0, 2);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << body << directory << end;
    if (!file) throw std::runtime_error("cannot write " + path.string());
}
