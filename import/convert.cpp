// The conversion's steps in order, for either output, and the check that the viewer loads what
// was written.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <utility>

#include "image/image.h"
#include "mesh.h"
#include "mesh/mesh_file.h"
#include "model/model_file.h"

namespace {

void Write_File(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) throw Import_Error("cannot write " + path.string());
}

// The viewer's own loader and texture reader on the written files; the texture is read as the
// device reads it, without a device.
void Check_Loads(const std::string& root, const std::string& name, int faces) {
    auto scene = std::make_unique<Scene>();
    std::int32_t texture_result = Image_Ok;
    const std::string failure = Try_Load_Model(*scene, root, name + ".def", [&](const std::string& texture) {
        QImage image;
        texture_result = Read_Texture_Image(root, texture, image);
    });
    if (!failure.empty()) throw Import_Error("the written model does not load: " + failure);
    if (texture_result != Image_Ok)
        throw Import_Error("the written texture does not load (" + std::to_string(texture_result) + ")");
    if (scene->Face_Count != faces) throw Import_Error("the written model does not load back as written");
}

// The mesh file read back, and its texture loaded as the viewer loads it. The mesh passed the
// mesh's one check before it was written, so a file holding exactly the bytes written for it
// loads as that mesh: comparing the bytes piece by piece proves as much as loading it again,
// without a second copy of the mesh's arrays in fresh memory.
void Check_Mesh_Written(const std::string& root, const std::string& file_name, const Mesh& written) {
    std::string error;
    const std::string path = (std::filesystem::path(root) / "Models" / file_name).string();
    if (!Mesh_File_Holds(path, written, error))
        throw Import_Error("the written mesh does not load: " + error);
    QImage image;
    const std::int32_t texture_result = Read_Texture_Image(root, written.Texture_Name, image);
    if (texture_result != Image_Ok)
        throw Import_Error("the written texture does not load (" + std::to_string(texture_result) + ")");
}

void Write_Texture(const Texture_Result& texture, const std::string& root, const std::string& name,
                   Import_Report& report) {
    const std::filesystem::path textures = std::filesystem::path(root) / "Textures";
    std::filesystem::create_directories(textures);
    const std::filesystem::path png = textures / (name + ".png");
    if (!texture.Image.save(QString::fromStdString(png.string()), "PNG"))
        throw Import_Error("cannot write " + png.string());
    report.Texture_Width = texture.Image.width();
    report.Texture_Height = texture.Image.height();
    report.Texture_Materials = texture.Materials;
    report.Warnings.insert(report.Warnings.end(), texture.Warnings.begin(), texture.Warnings.end());
    report.Sources.insert(report.Sources.end(), texture.Sources.begin(), texture.Sources.end());
}

// Placed, wound outward and rid of the triangles the viewer would refuse: what both outputs start from.
void Place_And_Clean(Read_Result& read, const Import_Options& options, Import_Report& report) {
    Map_To_Model_Space(read, options.Up);
    Import_Mesh& mesh = read.Geometry;
    Orient_Outward(mesh);
    const std::size_t dropped = Clean_Triangles(mesh);
    if (mesh.Triangles.empty()) throw Import_Error("no triangles with an area");
    if (dropped > 0)
        report.Warnings.push_back("left out " + std::to_string(dropped) +
                                  " degenerate or repeated triangles");
}

}  // namespace

Reduction Full_Stage(Read_Result& read, const Import_Options& options, Import_Report& report) {
    Place_And_Clean(read, options, report);
    Reduction faces = All_Triangles(read.Geometry);
    Corner_Normals(read.Geometry, faces);
    report.Triangles_Out = faces.Triangles;
    return faces;
}

void Write_Mesh_Stage(const Import_Mesh& geometry, Reduction& faces, const std::string& input,
                      const Import_Options& options, const std::string& root, Import_Report& report) {
    const Texture_Result texture = Build_Texture(geometry, input, faces);
    Mesh mesh = Weld_Mesh(geometry, faces, options.Name + ".png");
    faces = Reduction();  // no longer needed: room for the file's check
    // The levels take the longest of what is left and need only the finished mesh: they are made
    // on a second thread while this one finds the open edges and writes the texture. The future
    // waits for the thread however this function is left, and hands on what it threw.
    mesh.Levels.clear();
    std::future<std::vector<Mesh_Level>> levels = std::async(std::launch::async, [&mesh, &options] {
        return options.Levels ? Make_Levels(mesh) : std::vector<Mesh_Level>{};
    });
    mesh.Two_Sided = Has_Open_Edge(geometry);
    Write_Texture(texture, root, options.Name, report);
    if (texture.Materials == 0 &&
        std::all_of(mesh.Colors.begin(), mesh.Colors.end(), [](std::uint32_t c) { return c == 0; }))
        report.Warnings.push_back(All_Black_Notice);
    mesh.Levels = levels.get();
    const std::filesystem::path models = std::filesystem::path(root) / "Models";
    std::filesystem::create_directories(models);
    std::string error;
    const std::string mesh_path = (models / Model_File_Name(options)).string();
    if (!Write_Mesh_File(mesh_path, mesh, error)) throw Import_Error(error);
    // The disk takes the file's tens of megabytes while the check reads them back and the child
    // ends; the flush before the finished file's rename then has little left to wait for.
    Start_Writing_To_Disk(mesh_path.c_str());
    Check_Mesh_Written(root, Model_File_Name(options), mesh);
    report.Vertices = Vertex_Count(mesh);
    report.Two_Sided = mesh.Two_Sided;
}

Read_Result Read_Stage(const std::string& input, const Import_Options& options, Import_Report& report) {
    Read_Result read = Read_Scene_File(input, options.Up);
    report.Triangles_In = read.Geometry.Triangles.size();
    report.Sources = std::move(read.Sources);
    return read;
}

Reduction Reduce_Stage(Read_Result& read, const Import_Options& options, Import_Report& report) {
    Place_And_Clean(read, options, report);
    Import_Mesh& mesh = read.Geometry;
    Reduction reduction = Reduce_To_Faces(mesh, options.Faces);
    Corner_Normals(mesh, reduction);
    report.Triangles_Out = reduction.Triangles;
    report.Faces = static_cast<int>(reduction.Faces.size());
    report.Error_Percent = reduction.Error_Percent;
    return reduction;
}

void Write_Stage(const Import_Mesh& mesh, Reduction& reduction, const std::string& input,
                 const Import_Options& options, const std::string& root, Import_Report& report) {
    Texture_Result texture = Build_Texture(mesh, input, reduction);
    const std::string def = Def_File_Text(mesh, reduction, options.Name + ".png");
    const std::filesystem::path models = std::filesystem::path(root) / "Models";
    std::filesystem::create_directories(models);
    Write_Texture(texture, root, options.Name, report);
    Write_File(models / (options.Name + ".def"), def);
    Check_Loads(root, options.Name, static_cast<int>(reduction.Faces.size()));
    if (texture.Materials == 0 && All_Faces_Black(mesh, reduction))
        report.Warnings.push_back(All_Black_Notice);
}

Import_Report Convert_Model(const std::string& input, const Import_Options& options, const std::string& root,
                            const Progress& progress) {
    Import_Report report;
    if (progress) progress("reading");
    Read_Result read = Read_Stage(input, options, report);
    if (options.Format == Output_Format::Mesh) {
        if (progress) progress("welding");
        Reduction faces = Full_Stage(read, options, report);
        if (progress) progress("writing");
        Write_Mesh_Stage(read.Geometry, faces, input, options, root, report);
        return report;
    }
    if (progress) progress("simplifying");
    Reduction reduction = Reduce_Stage(read, options, report);
    if (progress) progress("writing");
    Write_Stage(read.Geometry, reduction, input, options, root, report);
    return report;
}
