// The import cache with the real duomira-import: an entry is named by the key alone and holds
// files named Model.*, whatever the input is called, so a hostile file name reaches no path; and
// an import on a disk that fills up (a file size limit, inherited by the importer) fails with a
// reason, leaving the earlier entries as they were and nothing half-written.

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "open_model/open_model.h"
#include "open_model_test_support.h"
#include "support/full_disk.h"
#include "support/test_files.h"

namespace {

const QByteArray Cube_Obj =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 2 3 7 6\nf 3 4 8 7\nf 4 1 5 8\n";

QString Write(const QString& path, const QByteArray& content) {
    EXPECT_TRUE(Write_File(path, content)) << path.toStdString();
    return path;
}

// Every file below the cache folder with its content, but for the hash memo.
std::map<QString, QByteArray> Cache_Files(const QString& cache) {
    std::map<QString, QByteArray> files;
    QDirIterator it(cache, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == Hash_Memo_Path(cache)) continue;
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files[QDir(cache).relativeFilePath(path)] = f.readAll();
    }
    return files;
}

struct Cache_Safety : ::testing::Test {
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
    }
    Import_Request Request(const QString& input) const {
        return {input, QStringLiteral(DUOMIRA_IMPORT), dir.filePath("cache"), {}};
    }
    QTemporaryDir dir;
};

TEST_F(Cache_Safety, EntriesAreNamedByTheKeyNeverByTheInput) {
    const QString hostile = dir.filePath("..; rm -rf ~; $(x) 'a\" b.obj");
    const Import_Result r = Import_Model_Now(Request(Write(hostile, Cube_Obj)));
    ASSERT_EQ(r.Result, Import_Result::Outcome::Opened) << r.Reason.toStdString();
    const QString entry = QString::fromStdString(r.Location.Root);
    EXPECT_EQ(QFileInfo(entry).path(), dir.filePath("cache"));
    const QString key = QFileInfo(entry).fileName();
    EXPECT_EQ(key, Import_Key(File_Sha256(hostile), {}, File_Sha256(QStringLiteral(DUOMIRA_IMPORT))));
    EXPECT_EQ(r.Location.File_Name, "Model.dmesh");
    EXPECT_EQ(r.Location.Kind, Model_Kind::Mesh);
    EXPECT_EQ(QString::fromStdString(r.Location.Mesh_Path), entry + "/Models/Model.dmesh");
    std::vector<QString> names;
    for (const auto& [path, content] : Cache_Files(dir.filePath("cache"))) names.push_back(path);
    EXPECT_EQ(names, (std::vector<QString>{key + "/Models/Model.dmesh", key + "/Textures/Model.png"}));
}

// The whole mesh by default, a model definition file with the design-size options: two entries
// under two keys, each told apart by its Kind, each served again from the cache as what it is.
TEST_F(Cache_Safety, MeshAndDefinitionEntriesAreToldApart) {
    const QString input = Write(dir.filePath("cube.obj"), Cube_Obj);
    const struct {
        QStringList Options;
        Model_Kind Kind;
        const char* File_Name;
    } cases[] = {
        {{}, Model_Kind::Mesh, "Model.dmesh"},
        {Definition_Import_Options(), Model_Kind::Definition, "Model.def"},
    };
    QStringList entries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File_Name);
        Import_Request request = Request(input);
        request.Options = c.Options;
        for (const bool cached : {false, true}) {
            const Import_Result r = Import_Model_Now(request);
            ASSERT_EQ(r.Result, Import_Result::Outcome::Opened) << r.Reason.toStdString();
            EXPECT_EQ(r.From_Cache, cached);
            EXPECT_EQ(r.Location.Kind, c.Kind);
            EXPECT_EQ(r.Location.File_Name, c.File_Name);
            EXPECT_EQ(r.Location.Texture_Root, r.Location.Root);
            const QString model = QString::fromStdString(r.Location.Root) + "/Models/" + c.File_Name;
            EXPECT_TRUE(QFileInfo(model).isFile());
            EXPECT_EQ(QString::fromStdString(r.Location.Mesh_Path), c.Kind == Model_Kind::Mesh ? model : QString());
            if (!cached) entries.append(QString::fromStdString(r.Location.Root));
        }
    }
    EXPECT_NE(entries[0], entries[1]);
}

// A mesh file is read where it lies, by its whole path; its texture comes from the Textures
// folder beside its own folder, as a .def's does.
TEST(Mesh_Location, WhereItLiesWithTheTexturesBesideItsFolder) {
    QTemporaryDir dir;
    const QString path = Write(dir.filePath("models/Models/Ship.DMESH"), "any bytes: read later");
    EXPECT_TRUE(Is_Mesh_File(path));
    EXPECT_FALSE(Is_Mesh_File(dir.filePath("Ship.def")));
    const Model_Location at = Mesh_Location(path);
    EXPECT_EQ(at.Kind, Model_Kind::Mesh);
    EXPECT_EQ(QString::fromStdString(at.Mesh_Path), QFileInfo(path).canonicalFilePath());
    EXPECT_EQ(at.File_Name, "Ship.DMESH");
    EXPECT_EQ(QString::fromStdString(at.Texture_Root), QFileInfo(dir.filePath("models")).canonicalFilePath());
    EXPECT_EQ(Mesh_Location(dir.filePath("none.dmesh")).Mesh_Path, "");
    EXPECT_EQ(Mesh_Location(dir.filePath("models")).Mesh_Path, "") << "a folder is no mesh file";
}

TEST_F(Cache_Safety, AFullDiskLeavesTheCacheAsItWas) {
    const Import_Result first = Import_Model_Now(Request(Write(dir.filePath("first.obj"), Cube_Obj)));
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    const auto before = Cache_Files(dir.filePath("cache"));
    const QString input = Write(dir.filePath("second.obj"), Cube_Obj + "# another\n");
    Import_Result second;
    {
        const File_Size_Limit full(64);  // bytes: less than either file of an import
        second = Import_Model_Now(Request(input));
    }
    EXPECT_EQ(second.Result, Import_Result::Outcome::Failed);
    EXPECT_TRUE(second.Reason.startsWith("cannot write")) << second.Reason.toStdString();
    EXPECT_EQ(Cache_Files(dir.filePath("cache")), before);
    // and the earlier entry still serves
    const Import_Result again = Import_Model_Now(Request(dir.filePath("first.obj")));
    EXPECT_TRUE(again.From_Cache);
    EXPECT_EQ(again.Location.Root, first.Location.Root);
}

// The fault this guards against: a repainted texture beside an unchanged OBJ must show, not the
// import of the old one; and putting the old image back finds the old entry again.
TEST_F(Cache_Safety, ARepaintedTextureIsANewImport) {
    QDir().mkpath(dir.filePath("model/Textures"));
    for (const char* name : {"cube.obj", "cube.mtl", "Textures/Cube_Tex.png"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(DUOMIRA_FIXTURES "/") + name, dir.filePath("model/") + name));
    const QString input = dir.filePath("model/cube.obj"), image = dir.filePath("model/Textures/Cube_Tex.png");
    const auto texture_of = [](const Import_Result& r) {
        return Cache_Files(QString::fromStdString(r.Location.Root))["Textures/Model.png"];
    };
    const Import_Result first = Import_Model_Now(Request(input));
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    const QByteArray old_image = Cache_Files(dir.filePath("model"))["Textures/Cube_Tex.png"];
    ASSERT_TRUE(QFile::remove(image) && QFile::copy(DUOMIRA_PROGRAM_DIR "/Textures/Cube.png", image));
    const Import_Result second = Import_Model_Now(Request(input));
    ASSERT_EQ(second.Result, Import_Result::Outcome::Opened) << second.Reason.toStdString();
    EXPECT_FALSE(second.From_Cache);
    EXPECT_FALSE(texture_of(first).isEmpty());
    EXPECT_NE(texture_of(second), texture_of(first));
    ASSERT_TRUE(Write_File(image, old_image));
    const Import_Result back = Import_Model_Now(Request(input));
    EXPECT_TRUE(back.From_Cache);
    EXPECT_EQ(back.Location.Root, first.Location.Root);
}

}  // namespace
