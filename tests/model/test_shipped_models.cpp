// The four shipped models and their textures: the committed files are exactly what the
// generator writes, and each model, read through the real loader, keeps the promises the
// viewer depends on.
#include <gtest/gtest.h>

#include <QImage>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <set>

#include "model_test_support.h"
#include "tools/model_generator.h"

namespace {

const std::filesystem::path Data_Dir = std::filesystem::path(DUOMIRA_SOURCE_DIR) / "data";

// Decoded pixels: the PNG bytes themselves depend on the zlib that wrote them.
QImage Pixels_Of(const std::filesystem::path& path) {
    return QImage(QString::fromStdString(path.string())).convertToFormat(QImage::Format_RGB32);
}

TEST(Shipped_Models, CommittedFilesAreWhatTheGeneratorWrites) {
    Temp_Dir fresh;
    Write_Shipped_Data(fresh.Path);
    std::set<std::string> written;
    for (const Shape& shape : Shipped_Shapes()) {
        SCOPED_TRACE(shape.Name);
        const std::string def = shape.Name + ".def";
        written.insert(def);
        EXPECT_TRUE(File_Bytes(Data_Dir / "Models" / def) == File_Bytes(fresh.Path / "Models" / def))
            << def << " differs: run make_models on the data folder and commit";
        const QImage committed = Pixels_Of(Data_Dir / "Textures" / shape.Texture_Name);
        ASSERT_FALSE(committed.isNull()) << shape.Texture_Name;
        EXPECT_TRUE(committed == Pixels_Of(fresh.Path / "Textures" / shape.Texture_Name))
            << shape.Texture_Name << " differs: run make_models on the data folder and commit";
    }
    // No stale model lies beside them.
    for (const auto& entry : std::filesystem::directory_iterator(Data_Dir / "Models"))
        EXPECT_TRUE(written.count(entry.path().filename().string())) << entry.path();
}

using Vec = std::array<double, 3>;

Vec To_Vec(const Vector3& v) {
    return {v.x, v.y, v.z};
}
Vec Minus(Vec a, Vec b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double Length(Vec a) {
    return std::sqrt(Dot(a, a));
}
Vec Cross(Vec a, Vec b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// How many times the surface winds around p: 1 inside a closed surface whose faces are
// wound outward, 0 outside. The sum of the triangles' solid angles (Van Oosterom and
// Strackee), each face split into the fan (0, 1, 2), (0, 2, 3) the device draws.
double Winding_Number(const Scene& scene, Vec p) {
    double total = 0;
    for (int j = 1; j <= scene.Face_Count; ++j) {
        const Face_Record& f = scene.Faces[j];
        for (int t = 1; t <= 2; ++t) {
            const Vec a = Minus(To_Vec(f.Vertex[0]), p), b = Minus(To_Vec(f.Vertex[t]), p),
                      c = Minus(To_Vec(f.Vertex[t + 1]), p);
            const double la = Length(a), lb = Length(b), lc = Length(c);
            total += 2 * std::atan2(Dot(a, Cross(b, c)),
                                    la * lb * lc + Dot(a, b) * lc + Dot(a, c) * lb + Dot(b, c) * la);
        }
    }
    return total / (4 * std::numbers::pi);
}

class Shipped_Model : public testing::TestWithParam<Shape> {};

// Fills every slot the file should overwrite with a value no model holds, so that a slot
// still holding it afterwards was never supplied.
constexpr float Unset = -12345.0f;

std::unique_ptr<Scene> Poisoned_Scene() {
    auto scene = std::make_unique<Scene>();
    for (int j = 1; j <= Max_Faces; ++j)
        for (int k = 0; k < Corner_Count; ++k) {
            scene->Faces[j].Vertex[k] = scene->Faces[j].Vertex_Normal[k] = {Unset, Unset, Unset};
            for (int e = 0; e < Eye_Count; ++e) scene->Lit_Vertices[e][j][k].tu = Unset;
        }
    return scene;
}

TEST_P(Shipped_Model, LoadsWithItsTexture) {
    const Shape& shape = GetParam();
    auto scene = Poisoned_Scene();
    const Load_Result r = Try_Load(*scene, Data_Dir, shape.Name + ".def");
    ASSERT_EQ(r.Result, Outcome::Loads);
    ASSERT_EQ(r.Textures, std::vector<std::string>{shape.Texture_Name});
    const QImage texture(QString::fromStdString((Data_Dir / "Textures" / shape.Texture_Name).string()));
    ASSERT_FALSE(texture.isNull()) << "the texture the model names exists and decodes";
    EXPECT_TRUE(texture.width() == texture.height() && (texture.width() == 256 || texture.width() == 512));
    EXPECT_GT(scene->Face_Count, 0);
    EXPECT_LE(scene->Face_Count, Max_Faces);
}

// Every value the loader stores is the generator's float32 value, bit for bit: the file's
// decimal text round-trips, whichever of the number reader's paths a field takes.
TEST_P(Shipped_Model, ReadsBackExactlyAsGenerated) {
    const Shape& shape = GetParam();
    auto scene = Poisoned_Scene();
    ASSERT_EQ(Try_Load(*scene, Data_Dir, shape.Name + ".def").Result, Outcome::Loads);
    ASSERT_EQ(scene->Face_Count, static_cast<int>(shape.Faces.size()));
    for (int j = 1; j <= scene->Face_Count; ++j) {
        const Shape_Face& g = shape.Faces[j - 1];
        const Face_Record& f = scene->Faces[j];
        ASSERT_EQ(f.Color, g.Color) << j;
        for (int k = 0; k < Corner_Count; ++k) {
            const Shape_Corner& c = g.Corners[k];
            ASSERT_EQ(std::memcmp(&f.Vertex[k], &c.Position, sizeof(Vector3)), 0) << j << " " << k;
            ASSERT_EQ(std::memcmp(&f.Vertex_Normal[k], &c.Normal, sizeof(Vector3)), 0) << j << " " << k;
            for (int e = 0; e < Eye_Count; ++e) {
                ASSERT_EQ(scene->Lit_Vertices[e][j][k].tu, c.tu);
                ASSERT_EQ(scene->Lit_Vertices[e][j][k].tv, c.tv);
            }
        }
    }
}

TEST_P(Shipped_Model, FacesAreFourCornersWoundOutward) {
    const Shape& shape = GetParam();
    auto scene = Poisoned_Scene();
    ASSERT_EQ(Try_Load(*scene, Data_Dir, shape.Name + ".def").Result, Outcome::Loads);
    for (int j = 1; j <= scene->Face_Count; ++j) {
        const Face_Record& f = scene->Faces[j];
        for (int k = 0; k < Corner_Count; ++k)
            ASSERT_NE(f.Vertex[k].x, Unset) << "face " << j << " has n < 4";
        const Vec v0 = To_Vec(f.Vertex[0]), v1 = To_Vec(f.Vertex[1]), v2 = To_Vec(f.Vertex[2]);
        ASSERT_GT(Length(Minus(v1, v0)), 0.1) << j;
        ASSERT_GT(Length(Minus(v2, v1)), 0.1) << j;
        ASSERT_GT(Length(Minus(v2, v0)), 0.1) << j;
        // Just outside the face along its normal is outside the solid, just inside is in.
        Vec centre{0, 0, 0};
        for (int k = 0; k < 3; ++k) centre[k] = (v0[k] + To_Vec(f.Vertex[1])[k] + v2[k]) / 3;
        const Vec n = To_Vec(f.Normal);
        const double step = 0.5;  // model units; the thinnest part, a bar, is 14 across
        const Vec out{centre[0] + step * n[0], centre[1] + step * n[1], centre[2] + step * n[2]};
        const Vec in{centre[0] - step * n[0], centre[1] - step * n[1], centre[2] - step * n[2]};
        ASSERT_NEAR(Winding_Number(*scene, out), 0, 0.01) << "face " << j;
        ASSERT_NEAR(Winding_Number(*scene, in), 1, 0.01) << "face " << j;
    }
}

TEST_P(Shipped_Model, CornerNormalsAreUnitAndFitTheSurface) {
    const Shape& shape = GetParam();
    auto scene = Poisoned_Scene();
    ASSERT_EQ(Try_Load(*scene, Data_Dir, shape.Name + ".def").Result, Outcome::Loads);
    // Corners at one position, over all the faces that meet there, carry one normal on a
    // curved model: that is what makes Gouraud shading smooth across the edges.
    std::map<std::array<float, 3>, Vector3> normal_at;
    for (int j = 1; j <= scene->Face_Count; ++j) {
        const Face_Record& f = scene->Faces[j];
        for (int k = 0; k < Corner_Count; ++k) {
            const Vec n = To_Vec(f.Vertex_Normal[k]);
            ASSERT_NEAR(Length(n), 1, 1e-6) << j << " " << k;
            if (shape.Curved) {
                ASSERT_GT(Dot(n, To_Vec(f.Normal)), 0.8) << "a corner normal turned away from its face " << j;
                const auto [at, inserted] =
                    normal_at.try_emplace({f.Vertex[k].x, f.Vertex[k].y, f.Vertex[k].z}, f.Vertex_Normal[k]);
                if (!inserted) {
                    ASSERT_NEAR(Length(Minus(To_Vec(at->second), n)), 0, 1e-6) << j << " " << k;
                }
            } else {
                ASSERT_NEAR(Length(Minus(n, To_Vec(f.Normal))), 0, 1e-5) << "flat face " << j;
            }
        }
    }
}

TEST_P(Shipped_Model, CentredAndSizedForTheDefaultView) {
    const Shape& shape = GetParam();
    auto scene = Poisoned_Scene();
    ASSERT_EQ(Try_Load(*scene, Data_Dir, shape.Name + ".def").Result, Outcome::Loads);
    double radius = 0;
    Vec low{1e9, 1e9, 1e9}, high{-1e9, -1e9, -1e9};
    for (int j = 1; j <= scene->Face_Count; ++j) {
        const Face_Record& f = scene->Faces[j];
        for (int k = 0; k < Corner_Count; ++k) {
            const Vec v = To_Vec(f.Vertex[k]);
            radius = std::max(radius, Length(v));
            for (int a = 0; a < 3; ++a) low[a] = std::min(low[a], v[a]), high[a] = std::max(high[a], v[a]);
            EXPECT_TRUE(f.Color >= 0 && f.Color <= 0xFFFFFF) << "colours are 0x00RRGGBB";
            const Lit_Vertex& lv = scene->Lit_Vertices[0][j][k];
            EXPECT_TRUE(lv.tu >= 0 && lv.tu <= 1 && lv.tv >= 0 && lv.tv <= 1) << j << " " << k;
        }
    }
    EXPECT_GE(radius, 90);
    EXPECT_LE(radius, 110);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR((low[a] + high[a]) / 2, 0, 1) << "axis " << a;
}

TEST(Shipped_Models, SphereUsesEveryFaceTheLimitAllows) {
    EXPECT_EQ(Make_Sphere().Faces.size(), static_cast<std::size_t>(Max_Faces));
}

// The entries the window offers, in its order.
TEST(Shipped_Models, AreTheFourEntriesOfTheModelList) {
    std::vector<std::string> names;
    for (const Shape& s : Shipped_Shapes()) names.push_back(s.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Cube", "Sphere", "BoxFrame", "Doughnut"}));
}

INSTANTIATE_TEST_SUITE_P(All, Shipped_Model, testing::ValuesIn(Shipped_Shapes()),
                         [](const testing::TestParamInfo<Shape>& info) { return info.param.Name; });

}  // namespace
