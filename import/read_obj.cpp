// OBJ without materials: "v x y z", "vn x y z", "vt u v [w]" and triangles "f a b c" whose
// corners are v, v/vt, v//vn or v/vt/vn (negative numbers count back from the last one read).
// Groups, objects, smoothing groups, lines and points are read past; anything else (materials,
// polygons, free-form curves, vertex colours) is the general reader's.

#include <cmath>
#include <vector>

#include "fast_read.h"
#include "text_numbers.h"

namespace {

struct Lists {
    std::vector<float> Positions, Normals, Uvs;  // 3, 3 and 2 a record
};

// A corner's three numbers from 1, made absolute; 0 for none.
struct Corner_Ref {
    std::int64_t V = 0, T = 0, N = 0;
};

// One index: from 1, or back from the end of `count` records when negative; false when outside.
bool Resolve(std::int64_t& i, std::size_t count) {
    if (i < 0) i += static_cast<std::int64_t>(count) + 1;
    return i >= 1 && static_cast<std::uint64_t>(i) <= count;
}

// The corner at the line's cursor, which it leaves at the corner's end: v, v/vt, v//vn or
// v/vt/vn, each number from 1 or negative. The numbers are read where they lie, without finding
// the word's end first: a face line is most of a large OBJ.
bool Parse_Corner(Text_Cursor& line, const Lists& lists, Corner_Ref& c) {
    line.Skip_Blanks(false);
    const char* at = line.At;
    const char* const end = line.End;
    const auto word_end = [&] { return at == end || Text_Cursor::Is_Separator(*at); };
    std::int64_t part[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
        if (!word_end() && *at != '/') {
            const auto [next, error] = std::from_chars(at, end, part[k]);
            if (error != std::errc() || part[k] == 0) return false;
            at = next;
        } else if (k == 0) {
            return false;  // every corner names its position
        }
        if (word_end()) break;
        if (*at++ != '/') return false;
    }
    if (!word_end()) return false;
    line.At = at;
    c = {part[0], part[1], part[2]};
    return Resolve(c.V, lists.Positions.size() / 3) && (c.T == 0 || Resolve(c.T, lists.Uvs.size() / 2)) &&
           (c.N == 0 || Resolve(c.N, lists.Normals.size() / 3));
}

template <int N>
bool Read_Floats(Text_Cursor& line, std::vector<float>& out) {
    float v[N];
    for (float& x : v)
        if (!line.Number(x, false)) return false;
    out.insert(out.end(), v, v + N);
    return true;
}

// The vertex made for each position's last corner: a position usually comes with the same
// texture coordinates and normal wherever it is used, so most corners share a vertex.
struct Last_Use {
    std::int64_t T = -1, N = -1;
    std::uint32_t Vertex = 0;
};

class Obj_Reader {
public:
    bool Line(Text_Cursor& line) {
        const std::string_view key = line.Word();
        if (key.empty() || key[0] == '#') return true;
        if (key == "v") return Read_Floats<3>(line, Lists_.Positions) && line.Word().empty();
        if (key == "vn") return Read_Floats<3>(line, Lists_.Normals) && line.Word().empty();
        if (key == "vt") return Read_Uv(line);
        if (key == "f") return Read_Face(line);
        return key == "o" || key == "g" || key == "s" || key == "l" || key == "p";
    }
    Import_Mesh& Mesh() { return Mesh_; }

private:
    bool Read_Uv(Text_Cursor& line) {
        if (!Read_Floats<2>(line, Lists_.Uvs)) return false;
        float w;
        const std::string_view rest(line.At, line.End - line.At);
        if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos && !line.Number(w, false)) return false;
        return line.Word().empty();
    }

    bool Read_Face(Text_Cursor& line) {
        std::uint32_t v[3];
        for (std::uint32_t& vertex : v) {
            Corner_Ref c;
            if (!Parse_Corner(line, Lists_, c) || !Same_Kind(c)) return false;
            if (!Vertex_For(c, vertex)) return false;
        }
        if (!line.Word().empty()) return false;  // a polygon
        Add_Triangle(Mesh_, v[0], v[1], v[2]);
        return true;
    }

    // Every corner of the file with texture coordinates, or none, and the same for normals: the
    // general reader gives corners without them zeros when others have them.
    bool Same_Kind(const Corner_Ref& c) {
        const int kind = (c.T != 0 ? 1 : 0) | (c.N != 0 ? 2 : 0);
        if (Kind_ < 0) Kind_ = kind;
        return Kind_ == kind;
    }

    bool Vertex_For(const Corner_Ref& c, std::uint32_t& vertex) {
        if (Last_.size() < Lists_.Positions.size() / 3) Last_.resize(Lists_.Positions.size() / 3);
        Last_Use& last = Last_[c.V - 1];
        if (last.T == c.T && last.N == c.N) {
            vertex = last.Vertex;
            return true;
        }
        const float* p = &Lists_.Positions[3 * (c.V - 1)];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) return false;
        Read_Corner corner{{p[0], p[1], p[2]}};
        if (c.N != 0) corner.Normal = &Lists_.Normals[3 * (c.N - 1)];
        if (c.T != 0) corner.Uv = &Lists_.Uvs[2 * (c.T - 1)];
        vertex = static_cast<std::uint32_t>(Mesh_.Vertices.size());
        Add_Vertex(Mesh_, corner);
        last = {c.T, c.N, vertex};
        return true;
    }

    Lists Lists_;
    Import_Mesh Mesh_;
    std::vector<Last_Use> Last_;
    int Kind_ = -1;
};

}  // namespace

std::optional<Read_Result> Read_Obj(std::string_view bytes) {
    Obj_Reader reader;
    Text_Cursor at{bytes.data(), bytes.data() + bytes.size()};
    while (!at.At_End()) {
        const char* start = at.At;
        at.Skip_Line();
        Text_Cursor line{start, at.At};
        if (!reader.Line(line)) return std::nullopt;
    }
    return Finish_Read(std::move(reader.Mesh()), File_Frame::Y_Up);
}
