// Writing the shapes as model definition files and their textures as PNG images.
#include <fstream>
#include <stdexcept>

#include "model/decimal_number.h"
#include "model_generator.h"

namespace {

void Append_Corner(std::string& out, const Shape_Corner& c, std::int32_t color) {
    const float values[] = {c.Position.x, c.Position.y, c.Position.z, c.Normal.x,
                            c.Normal.y,   c.Normal.z,   c.tu,         c.tv};
    for (float v : values) {
        out += Format_F32(v);
        out += ',';
    }
    out += std::to_string(color);
    out += '\n';
}

void Write_File(const std::filesystem::path& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

// The texture name in quotes, the face count, then each face: its corner count on a line of
// its own and one line per corner: x, y, z, nx, ny, nz, tu, tv, colour.
std::string Def_Text(const Shape& shape) {
    std::string out = "\"" + shape.Texture_Name + "\"\n" + std::to_string(shape.Faces.size()) + "\n";
    for (const Shape_Face& face : shape.Faces) {
        out += std::to_string(Corner_Count) + "\n";
        for (const Shape_Corner& c : face.Corners) Append_Corner(out, c, face.Color);
    }
    return out;
}

void Write_Shipped_Data(const std::filesystem::path& data_dir) {
    const std::filesystem::path models = data_dir / "Models", textures = data_dir / "Textures";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(textures);
    for (const Shape& shape : Shipped_Shapes()) {
        Write_File(models / (shape.Name + ".def"), Def_Text(shape));
        const std::filesystem::path image = textures / shape.Texture_Name;
        if (!Make_Texture(shape.Pattern).save(QString::fromStdString(image.string()), "PNG"))
            throw std::runtime_error("cannot write " + image.string());
    }
}
