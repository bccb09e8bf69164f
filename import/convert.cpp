// The conversion's steps in order, and the check that the viewer loads what was written.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <utility>

#include "mesh.h"
#include "model/model_file.h"
#include "render/renderer.h"

namespace {

void Write_File(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw Import_Error("cannot write " + path.string());
}

// The viewer's own loader and texture loader on the written files, on a device without a window.
void Check_Loads(const std::string& root, const std::string& name, int faces) {
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Init_Direct3D_Offscreen(renderer, 64, 64);
    std::int32_t texture_result = D3D_OK;
    const std::string failure = Try_Load_Model(*scene, root, name + ".def", [&](const std::string& texture) {
        texture_result = Try_Load_Texture(renderer, root, texture);
    });
    if (!failure.empty()) throw Import_Error("the written model does not load: " + failure);
    if (texture_result != D3D_OK)
        throw Import_Error("the written texture does not load (" + std::to_string(texture_result) + ")");
    if (scene->Face_Count != faces) throw Import_Error("the written model does not load back as written");
}

}  // namespace

Read_Result Read_Stage(const std::string& input, const Import_Options& options, Import_Report& report) {
    Read_Result read = Read_Scene_File(input, options.Up);
    report.Triangles_In = read.Geometry.Triangles.size();
    report.Sources = std::move(read.Sources);
    return read;
}

Reduction Reduce_Stage(Read_Result& read, const Import_Options& options, Import_Report& report) {
    Map_To_Model_Space(read, options.Up);
    Mesh& mesh = read.Geometry;
    Orient_Outward(mesh);
    const std::size_t dropped = Clean_Triangles(mesh);
    if (mesh.Triangles.empty()) throw Import_Error("no triangles with an area");
    if (dropped > 0)
        report.Warnings.push_back("left out " + std::to_string(dropped) +
                                  " degenerate or repeated triangles");
    Reduction reduction = Reduce_To_Faces(mesh, options.Faces);
    Corner_Normals(mesh, reduction);
    report.Triangles_Out = reduction.Triangles;
    report.Faces = static_cast<int>(reduction.Faces.size());
    report.Error_Percent = reduction.Error_Percent;
    return reduction;
}

void Write_Stage(const Mesh& mesh, Reduction& reduction, const std::string& input,
                 const Import_Options& options, const std::string& root, Import_Report& report) {
    Texture_Result texture = Build_Texture(mesh, input, reduction);
    const std::string def = Def_File_Text(mesh, reduction, options.Name + ".png");
    const std::filesystem::path models = std::filesystem::path(root) / "Models",
                                textures = std::filesystem::path(root) / "Textures";
    std::filesystem::create_directories(models);
    std::filesystem::create_directories(textures);
    const std::filesystem::path png = textures / (options.Name + ".png");
    if (!texture.Image.save(QString::fromStdString(png.string()), "PNG"))
        throw Import_Error("cannot write " + png.string());
    Write_File(models / (options.Name + ".def"), def);
    Check_Loads(root, options.Name, static_cast<int>(reduction.Faces.size()));
    report.Texture_Width = texture.Image.width();
    report.Texture_Height = texture.Image.height();
    report.Texture_Materials = texture.Materials;
    report.Warnings.insert(report.Warnings.end(), texture.Warnings.begin(), texture.Warnings.end());
    if (texture.Materials == 0 && All_Faces_Black(mesh, reduction))
        report.Warnings.push_back(All_Black_Notice);
    report.Sources.insert(report.Sources.end(), texture.Sources.begin(), texture.Sources.end());
}

Import_Report Convert_Model(const std::string& input, const Import_Options& options, const std::string& root,
                            const Progress& progress) {
    Import_Report report;
    if (progress) progress("reading");
    Read_Result read = Read_Stage(input, options, report);
    if (progress) progress("simplifying");
    Reduction reduction = Reduce_Stage(read, options, report);
    if (progress) progress("writing");
    Write_Stage(read.Geometry, reduction, input, options, root, report);
    return report;
}
