// PLY, ASCII or binary of either byte order: a header of elements and their properties, then
// the elements' values in order. Taken here: a vertex element (x, y, z; nx, ny, nz; a texture
// coordinate pair; red, green, blue and alpha as 8-bit values) followed by a face element whose
// one property is the list of corner indices, every face a triangle.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "fast_read.h"
#include "mesh/mesh_file.h"
#include "text_numbers.h"

namespace {

enum class Encoding { Ascii, Little, Big };
enum class Type { Int8, Uint8, Int16, Uint16, Int32, Uint32, Float32, Float64, None };

Type Type_Named(std::string_view name) {
    if (name == "char" || name == "int8") return Type::Int8;
    if (name == "uchar" || name == "uint8") return Type::Uint8;
    if (name == "short" || name == "int16") return Type::Int16;
    if (name == "ushort" || name == "uint16") return Type::Uint16;
    if (name == "int" || name == "int32") return Type::Int32;
    if (name == "uint" || name == "uint32") return Type::Uint32;
    if (name == "float" || name == "float32") return Type::Float32;
    if (name == "double" || name == "float64") return Type::Float64;
    return Type::None;
}

std::size_t Size_Of(Type t) {
    switch (t) {
        case Type::Int8: case Type::Uint8: return 1;
        case Type::Int16: case Type::Uint16: return 2;
        case Type::Int32: case Type::Uint32: case Type::Float32: return 4;
        case Type::Float64: return 8;
        case Type::None: return 0;
    }
    return 0;
}

bool Is_Integer(Type t) {
    return t != Type::Float32 && t != Type::Float64 && t != Type::None;
}

// Where each vertex property goes: a slot of the corner's numbers, or nowhere (alpha).
enum Slot { X, Y, Z, Nx, Ny, Nz, U, V, Red, Green, Blue, Slot_Count, Ignored = Slot_Count };

int Slot_Named(std::string_view name) {
    static constexpr std::pair<std::string_view, int> names[] = {
        {"x", X}, {"y", Y}, {"z", Z}, {"nx", Nx}, {"ny", Ny}, {"nz", Nz}, {"u", U}, {"v", V}, {"s", U},
        {"t", V}, {"texture_u", U}, {"texture_v", V}, {"texture_s", U}, {"texture_t", V},
        {"red", Red}, {"green", Green}, {"blue", Blue}, {"alpha", Ignored}};
    for (const auto& [n, slot] : names)
        if (n == name) return slot;
    return -1;
}

struct Property {
    Type Value;
    int Slot;
};

struct Header {
    Encoding Format = Encoding::Ascii;
    std::uint64_t Vertices = 0, Faces = 0;
    std::vector<Property> Vertex;
    Type Count_Type = Type::None, Index_Type = Type::None;
    bool Has[Slot_Count + 1] = {};
    std::size_t Data = 0;  // where the values start
};

bool Parse_Element(Text_Cursor& line, Header& h, int& element) {
    const std::string_view name = line.Word();
    std::uint64_t count = 0;
    if (!line.Number(count, false)) return false;
    if (name == "vertex" && element == 0) h.Vertices = count, element = 1;
    else if (name == "face" && element == 1) h.Faces = count, element = 2;
    else return false;  // another element, or these out of order: the general reader's
    return true;
}

bool Parse_Property(Text_Cursor& line, Header& h, int element) {
    const std::string_view first = line.Word();
    if (element == 1) {
        const Type type = Type_Named(first);
        const int slot = Slot_Named(line.Word());
        if (type == Type::None || slot < 0 || h.Has[slot] == true) return false;
        // Colours are taken as bytes only; their scaling for other types is the general reader's.
        if ((slot == Red || slot == Green || slot == Blue) && type != Type::Uint8) return false;
        if (slot != Ignored) h.Has[slot] = true;
        h.Vertex.push_back({type, slot});
        return line.Word().empty();
    }
    if (element != 2 || first != "list" || h.Count_Type != Type::None) return false;
    h.Count_Type = Type_Named(line.Word());
    h.Index_Type = Type_Named(line.Word());
    const std::string_view name = line.Word();
    return Is_Integer(h.Count_Type) && Is_Integer(h.Index_Type) &&
           (name == "vertex_indices" || name == "vertex_index") && line.Word().empty();
}

bool Parse_Header(std::string_view bytes, Header& h) {
    Text_Cursor at{bytes.data(), bytes.data() + bytes.size()};
    if (bytes.substr(0, 4) != "ply\n" && bytes.substr(0, 5) != "ply\r\n") return false;
    at.Skip_Line();
    int element = 0;  // 0 none yet, 1 vertex, 2 face
    bool format = false;
    while (!at.At_End()) {
        const char* line_start = at.At;
        at.Skip_Line();
        Text_Cursor line{line_start, at.At};
        const std::string_view key = line.Word();
        if (key == "end_header") {
            h.Data = static_cast<std::size_t>(at.At - bytes.data());
            return format && element == 2 && h.Has[X] && h.Has[Y] && h.Has[Z] && h.Count_Type != Type::None &&
                   h.Has[Nx] == h.Has[Ny] && h.Has[Ny] == h.Has[Nz] && h.Has[U] == h.Has[V] &&
                   h.Has[Red] == h.Has[Green] && h.Has[Green] == h.Has[Blue];
        }
        if (key == "comment" || key == "obj_info") {
            // A texture named in a comment is the general reader's to find.
            if (std::string_view(line.At, line.End - line.At).find("TextureFile") != std::string_view::npos)
                return false;
            continue;
        }
        if (key == "format") {
            const std::string_view f = line.Word();
            h.Format = f == "ascii" ? Encoding::Ascii : f == "binary_little_endian" ? Encoding::Little
                     : f == "binary_big_endian" ? Encoding::Big : Encoding(-1);
            if (int(h.Format) < 0 || line.Word() != "1.0" || format) return false;
            format = true;
        } else if (key == "element") {
            if (!Parse_Element(line, h, element)) return false;
        } else if (key == "property") {
            if (!Parse_Property(line, h, element)) return false;
        } else {
            return false;
        }
    }
    return false;
}

// ---- Values ----------------------------------------------------------------------------------------

class Binary_Values {
public:
    Binary_Values(std::string_view data, bool big) : At_(data.data()), End_(data.data() + data.size()), Big_(big) {}
    bool Read(Type t, double& out) {
        const std::size_t n = Size_Of(t);
        if (std::size_t(End_ - At_) < n) return false;
        unsigned char b[8] = {};
        std::memcpy(b, At_, n);
        At_ += n;
        if (Big_) std::reverse(b, b + n);
        switch (t) {
            case Type::Int8: out = std::int8_t(b[0]); break;
            case Type::Uint8: out = b[0]; break;
            case Type::Int16: out = Get<std::int16_t>(b); break;
            case Type::Uint16: out = Get<std::uint16_t>(b); break;
            case Type::Int32: out = Get<std::int32_t>(b); break;
            case Type::Uint32: out = Get<std::uint32_t>(b); break;
            case Type::Float32: out = Get<float>(b); break;
            case Type::Float64: out = Get<double>(b); break;
            case Type::None: return false;
        }
        return true;
    }
    bool Read_Float(Type t, float& out) {
        if (t == Type::Float32 && !Big_ && End_ - At_ >= 4) {  // the common case, without the detour
            std::memcpy(&out, At_, 4);
            At_ += 4;
            return true;
        }
        double d = 0;
        if (!Read(t, d)) return false;
        out = static_cast<float>(d);
        return true;
    }
    bool Read_Index(Type t, std::int64_t& out) {
        double d = 0;
        if (!Read(t, d)) return false;
        out = static_cast<std::int64_t>(d);
        return true;
    }
    bool Done() const { return At_ == End_; }

private:
    template <class T>
    static T Get(const unsigned char* b) {
        T v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }
    const char* At_;
    const char* End_;
    bool Big_;
};

class Text_Values {
public:
    explicit Text_Values(std::string_view data) : At_{data.data(), data.data() + data.size()} {}
    bool Read_Float(Type t, float& out) {
        if (t == Type::Float64) {
            double d;
            if (!At_.Number(d)) return false;
            out = static_cast<float>(d);
            return true;
        }
        if (t == Type::Float32) return At_.Number(out);
        std::int64_t i;
        if (!At_.Number(i)) return false;
        out = static_cast<float>(i);
        return true;
    }
    bool Read_Index(Type, std::int64_t& out) { return At_.Number(out); }
    bool Done() {
        At_.Skip_Blanks(true);
        return At_.At_End();
    }

private:
    Text_Cursor At_;
};

template <class Values>
bool Read_Vertices(Values& values, const Header& h, Import_Mesh& mesh, std::vector<bool>& usable) {
    mesh.Vertices.reserve(h.Vertices);
    usable.assign(h.Vertices, true);
    for (std::uint64_t i = 0; i < h.Vertices; ++i) {
        float slot[Slot_Count + 1] = {};
        for (const Property& p : h.Vertex) {
            if (!values.Read_Float(p.Value, slot[p.Slot])) return false;
            if (p.Value == Type::Uint8 && !(slot[p.Slot] >= 0 && slot[p.Slot] <= 255)) return false;
        }
        Read_Corner corner{{slot[X], slot[Y], slot[Z]}};
        if (h.Has[Nx]) corner.Normal = slot + Nx;
        if (h.Has[U]) corner.Uv = slot + U;
        unsigned char rgb[3] = {static_cast<unsigned char>(slot[Red]), static_cast<unsigned char>(slot[Green]),
                                static_cast<unsigned char>(slot[Blue])};
        if (h.Has[Red]) corner.Rgb = rgb;
        usable[i] = std::isfinite(slot[X]) && std::isfinite(slot[Y]) && std::isfinite(slot[Z]);
        Add_Vertex(mesh, corner);
    }
    return true;
}

template <class Values>
bool Read_Faces(Values& values, const Header& h, Import_Mesh& mesh, const std::vector<bool>& usable) {
    mesh.Triangles.reserve(h.Faces);
    for (std::uint64_t f = 0; f < h.Faces; ++f) {
        std::int64_t n, v[3];
        if (!values.Read_Index(h.Count_Type, n) || n != 3) return false;  // polygons: the general reader's
        for (std::int64_t& i : v)
            if (!values.Read_Index(h.Index_Type, i) || i < 0 || std::uint64_t(i) >= h.Vertices || !usable[i])
                return false;
        Add_Triangle(mesh, std::uint32_t(v[0]), std::uint32_t(v[1]), std::uint32_t(v[2]));
    }
    return values.Done();
}

template <class Values>
std::optional<Read_Result> Read_Values(Values values, const Header& h) {
    Import_Mesh mesh;
    std::vector<bool> usable;
    if (!Read_Vertices(values, h, mesh, usable) || !Read_Faces(values, h, mesh, usable)) return std::nullopt;
    Material white;  // the general reader's material for a PLY file
    white.Color = 0xFFFFFF;
    white.Has_Color = true;
    return Finish_Read(std::move(mesh), File_Frame::Y_Up, white);
}

}  // namespace

std::optional<Read_Result> Read_Ply(std::string_view bytes) {
    Header h;
    if (!Parse_Header(bytes, h)) return std::nullopt;
    const std::string_view data = bytes.substr(h.Data);
    // Every element takes at least a byte (two in text, a value and a blank), so counts beyond
    // the file's size are refused before room is taken for them.
    if (h.Vertices > data.size() || h.Faces > data.size() || h.Vertices > Max_Mesh_Vertices) return std::nullopt;
    if (h.Faces > Max_Mesh_Triangles)
        throw Import_Error("the model is too large: it has more than " + std::to_string(Max_Mesh_Triangles) +
                           " triangles, the limit");
    if (h.Format == Encoding::Ascii) return Read_Values(Text_Values(data), h);
    return Read_Values(Binary_Values(data, h.Format == Encoding::Big), h);
}
