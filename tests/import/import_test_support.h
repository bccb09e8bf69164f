#pragma once
// Helpers of the importer tests:
//   Scratch_Dir dir;                             a temporary folder (support/scratch_dir.h)
//   Run_Result r = Run_Program(program, {args})  a program's exit status, stdout and stderr
//                                                (support/run_program.h)
//   Loaded_Model m = Load_Output(root, name)     the result as the viewer loads it, or its failure
//   Radius(*m.Model), Faces_Facing_In(*m.Model), Lit_Pixels(Render_Default_View(root, name))
//                                                the properties every import must have

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/scene.h"
#include "support/run_program.h"
#include "support/scratch_dir.h"

struct Loaded_Model {
    std::string Failure;  // the loader's message; empty when it loaded
    std::unique_ptr<Scene> Model;
    QImage Texture;  // the image file as written
};

Loaded_Model Load_Output(const std::filesystem::path& root, const std::string& name);

double Radius(const Scene& scene);  // the largest distance of a corner from the origin
// Faces whose normal points away from the centroid of all corners (for convex shapes: none).
int Faces_Facing_In(const Scene& scene);

// The default view of the model, as the viewer draws it, and the number of pixels not black.
QImage Render_Default_View(const std::filesystem::path& root, const std::string& name, bool textured = false);
int Lit_Pixels(const QImage& frame);

// Files in a folder tree, for "nothing was written".
std::vector<std::string> Files_In(const std::filesystem::path& dir);

std::string Fixture(const std::string& name);  // path of a committed fixture

// A zip archive of the given (name, bytes) entries, stored without compression.
void Write_Stored_Zip(const std::filesystem::path& path,
                      const std::vector<std::pair<std::string, std::string>>& entries);
