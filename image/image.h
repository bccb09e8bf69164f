#pragma once
// Texture images read from files, without a graphics device: the device makes its textures from
// them, and the importer checks with them that the image it wrote loads.
//   std::string path;
//   Texture_Path(root, name, path)            <root>/Textures/<name>, or the name refused
//   QImage image;
//   Read_Image_File(path, image)              the whole file, checked complete, then decoded
//   Read_Texture_Image(root, name, image)     both in one
//
// Errors: every call returns an int32 result code, Image_Ok or one of the codes below, and
// nothing is thrown. The codes belong to the device's family (render/renderer.h passes them on
// as its own), so the user sees the same signed decimal number whoever read the image.

#include <cstdint>
#include <string>

class QImage;

inline constexpr std::int32_t Image_Ok = 0;
inline constexpr std::int32_t Err_Out_Of_Memory =
    static_cast<std::int32_t>(0x8876086Du);  // surface too large
inline constexpr std::int32_t Err_File_Not_Found = static_cast<std::int32_t>(0x88760B50u);  // texture missing
inline constexpr std::int32_t Err_Name_Refused =
    static_cast<std::int32_t>(0x88760B51u);  // name leaves Textures/
inline constexpr std::int32_t Err_Invalid_Data = static_cast<std::int32_t>(0x88760B52u);  // image unusable

// Largest texture side, texels; a larger image fails with Err_Out_Of_Memory. (A texture then has
// at most 2^24 texels: its texel index is exact in float.)
inline constexpr std::int32_t Max_Texture_Side = 4096;

// The file a model's texture name stands for: root is the folder the model was read from, no
// trailing '/'. A '\' in the name separates folders; an empty or absolute name, or one with a ".."
// component, is Err_Name_Refused, and so is a name that reaches out of Textures/ through a
// symbolic link inside it: the name never leaves Textures/.
std::int32_t Texture_Path(const std::string& root, const std::string& texture_name, std::string& path);

// Reads an image (PNG, JPEG, BMP, GIF... whatever QImageReader decodes) in the format it decodes
// into. Err_File_Not_Found; Err_Invalid_Data for an empty, corrupt or truncated file (a BMP, PNG,
// GIF or JPEG that stops short of what it declares); Err_Out_Of_Memory beyond Max_Texture_Side
// or for a file too large to be a texture.
std::int32_t Read_Image_File(const std::string& path, QImage& image);

std::int32_t Read_Texture_Image(const std::string& root, const std::string& texture_name, QImage& image);
