#pragma once
// Reading a model definition file into the Scene.
//   Load_Model(scene, root, "Sphere.def", load_texture)  reads <root>/Models/Sphere.def,
//        then Compute_Normals, then load_texture(texture name); any failure ends the process
//        after "Error Loading Model Definition File". The window's entries use the program's
//        directory as root.
//   Compute_Normals(scene)  face normals and plane offsets of faces 1..Face_Count; a fault
//        ends the process after "Model Definition File invalad or contains errors"
//   Try_Load_Model(scene, root, "x.def", load_texture)  the same load for a file the user chose:
//        "" when it loaded, otherwise the message Load_Model would have shown, and nothing ends

#include <functional>
#include <string>

#include "scene.h"

inline constexpr const char* Load_Error_Message = "Error Loading Model Definition File";
inline constexpr const char* Normals_Error_Message = "Model Definition File invalad or contains errors";

// Loads the texture the model names; the graphics device provides it, and the caller binds the
// folder it reads from. It reports and ends the process on its own failures, so nothing it
// raises reaches the loader.
using Texture_Loader = std::function<void(const std::string& texture_name)>;

// root: the folder that holds Models/ (and, for the texture loader, Textures/), no trailing '/'.
void Load_Model(Scene& scene, const std::string& root, const std::string& file_name,
                const Texture_Loader& load_texture);
void Compute_Normals(Scene& scene);

// Normal and Plane_Offset of one face from its corners 0-2, exactly as Compute_Normals finds
// them; raises a Fault where Compute_Normals would fail (corners giving a zero cross product).
void Compute_Face_Normal(Face_Record& face);

// Reads, stores and checks exactly as Load_Model does, so the scene is left just as a load would
// leave it (a failed one part-way). The texture loader is called only after a good read and is
// the caller's: one that must not end the process records the name and reports on its own.
std::string Try_Load_Model(Scene& scene, const std::string& root, const std::string& file_name,
                           const Texture_Loader& load_texture);
