// The duomira-snapshot executable itself: options, models given by name or path, --stats, the
// exit codes and messages of bad input. Each case runs the real program.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "mesh/mesh_file.h"
#include "mesh_view/mesh_view.h"
#include "model/model_file.h"
#include "snapshot.h"
#include "support/full_disk.h"
#include "support/run_program.h"
#include "support/test_files.h"

namespace {

Run_Result Snapshot(const QStringList& args) {
    return Run_Program(QStringLiteral(DUOMIRA_SNAPSHOT), args);
}

struct Snapshot_Tool : ::testing::Test {
    QTemporaryDir dir;
    QString Out() const { return dir.filePath("out.png"); }
    const QString program = QStringLiteral(DUOMIRA_PROGRAM_DIR);
};

TEST_F(Snapshot_Tool, WritesTheFrameAndItsCounts) {
    const Run_Result r = Snapshot({"--stats", "--texture", "--lighting", "gouraud", "Cube", Out()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    // The panel's counts first, as they always were; then a line each of the per-eye counts, the
    // parallax figures, where the images lie and the verdict.
    const QStringList lines = QString::fromStdString(r.Out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << r.Out;
    EXPECT_EQ(lines[0], "faces=6 triangles=12 visible_faces=6 visible_triangles=12");
    EXPECT_EQ(lines[1], "left_eye_faces=3 right_eye_faces=3");
    EXPECT_TRUE(lines[2].startsWith("center_distance_px=324 center_distance_mm=85.725 parallax_min_px="))
        << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith("left_image_left_px=")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith("overlap_px=0.000 fix_overlap_separation=0 off_picture=no fix_scale=0"))
        << lines[3].toStdString();
    EXPECT_EQ(lines[4], "mode=parallel diverges=no fix_separation=0 crossed_in_front=no fix_crossed_separation=0");
    EXPECT_EQ(QImage(Out()).size(), QSize(673, 281));
}

// A .def file anywhere: its texture comes from the Textures folder beside the file's folder.
TEST_F(Snapshot_Tool, ModelByPath) {
    ASSERT_TRUE(Copy_File(program + "/Models/Cube.def", dir.filePath("elsewhere/Box.def")));
    ASSERT_TRUE(Copy_File(program + "/Textures/Cube.png", dir.filePath("Textures/Cube.png")));
    const Run_Result r = Snapshot({"--texture", dir.filePath("elsewhere/Box.def"), Out()});
    EXPECT_EQ(r.Status, 0) << r.Err;
    Snapshot({"--texture", "Cube", dir.filePath("by-name.png")});
    EXPECT_EQ(QImage(Out()), QImage(dir.filePath("by-name.png")));
}

// Any other file goes through duomira-import and the user's cache, as the window opens it.
TEST_F(Snapshot_Tool, ImportsAnyModelFileThroughTheCache) {
    const QString cache = dir.filePath("cache");
    qputenv("XDG_CACHE_HOME", cache.toUtf8());
    const QString cube = QStringLiteral(DUOMIRA_SOURCE_DIR "/tests/import/fixtures/cube.obj");
    const Run_Result first = Snapshot({"--stats", "--texture", cube, Out()});
    EXPECT_EQ(first.Status, 0) << first.Err;
    // Every triangle of the file, as a mesh: a face is a triangle, the visible ones both eyes' drawn.
    EXPECT_EQ(first.Out.substr(0, first.Out.find('\n')),
              "faces=12 triangles=12 visible_faces=4 visible_triangles=4");
    const QStringList entries = QDir(cache + "/duomira/imports").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(entries.size(), 1);
    const Run_Result again = Snapshot({"--texture", cube, dir.filePath("again.png")});
    EXPECT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(QImage(dir.filePath("again.png")), QImage(Out()));

    QFile junk(dir.filePath("junk.stl"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a model at all");
    junk.close();
    const Run_Result bad = Snapshot({junk.fileName(), dir.filePath("bad.png")});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(bad.Err.rfind("Could not open " + junk.fileName().toStdString() + " (", 0), 0u) << bad.Err;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bad.png")));
    qunsetenv("XDG_CACHE_HOME");
}

// A mesh file where it lies, with every view option: the shipped cube as a mesh gives the cube's
// silhouette within a pixel, a turntable of the mesh turns like the cube's, --json counts its
// triangles, and a damaged file ends with the mesh file's message and writes nothing.
TEST_F(Snapshot_Tool, DrawsAMeshFileWithEveryViewOption) {
    auto scene = std::make_unique<Scene>();
    Load_Model(*scene, DUOMIRA_PROGRAM_DIR, "Cube.def", {});
    Mesh mesh = Mesh_Of_Scene(*scene);
    mesh.Texture_Name = "Cube.png";
    const QString path = dir.filePath("meshes/Models/box.dmesh");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("meshes/Models")));
    std::string error;
    ASSERT_TRUE(Write_Mesh_File(path.toStdString(), mesh, error)) << error;
    ASSERT_TRUE(Copy_File(program + "/Textures/Cube.png", dir.filePath("meshes/Textures/Cube.png")));

    const QStringList view = {"--texture", "--lighting", "flat", "--depth", "90", "--rotate", "0.3,0.4"};
    const Run_Result r = Snapshot(QStringList{"--stats"} + view + QStringList{path, Out()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out.substr(0, r.Out.find(' ')), "faces=12");
    ASSERT_EQ(Snapshot(view + QStringList{"Cube", dir.filePath("cube.png")}).Status, 0);
    const QImage drawn(Out()), cube(dir.filePath("cube.png"));
    int beyond = 0, painted = 0;
    for (int y = 1; y + 1 < cube.height(); ++y)
        for (int x = 1; x + 1 < cube.width(); ++x) {
            const bool a = (drawn.pixel(x, y) & 0xFFFFFF) != 0;
            painted += a;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) near = near || (cube.pixel(x + dx, y + dy) & 0xFFFFFF) != 0;
            beyond += a && !near;
        }
    EXPECT_GT(painted, 1000);
    EXPECT_EQ(beyond, 0);

    const Run_Result json = Snapshot({"--json", "--turntable", "3", "--zoom", "2", "--format", "anaglyph",
                                      "--cross", path, dir.filePath("t.png")});
    ASSERT_EQ(json.Status, 0) << json.Err;
    const QJsonArray pictures =
        QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object()["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 3);
    for (const QJsonValue p : pictures) {
        EXPECT_EQ(p.toObject()["triangles"].toInt(), 12);
        EXPECT_GT(p.toObject()["visible_triangles"].toInt(), 0);
        EXPECT_EQ(p.toObject()["width"].toInt(), 2 * 673);
    }
    EXPECT_NE(QImage(dir.filePath("t-000.png")), QImage(dir.filePath("t-001.png")));

    QFile cut(path);
    ASSERT_TRUE(cut.resize(cut.size() - 5));
    const Run_Result bad = Snapshot({path, dir.filePath("bad.png")});
    EXPECT_EQ(bad.Status, 1);
    EXPECT_EQ(bad.Err.rfind("Could not open " + path.toStdString() + " (", 0), 0u) << bad.Err;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("bad.png")));
}

// Where imports are cached: XDG_CACHE_HOME when absolute (a relative one is ignored, not taken
// from the current folder), else HOME/.cache for a HOME that exists; with no usable home, a
// folder of the run's own, said in one line, and nothing made where HOME pointed.
TEST_F(Snapshot_Tool, CacheFolderFollowsTheXdgRule) {
    const QString cube = QStringLiteral(DUOMIRA_SOURCE_DIR "/tests/import/fixtures/cube.obj");
    const QByteArray saved_home = qgetenv("HOME"), saved_cache = qgetenv("XDG_CACHE_HOME");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("home")));
    const struct {
        const char* Label;
        QByteArray Home, Cache;  // "-": unset
        QString Entries;         // where the import lands; empty: a folder of the run's own
    } cases[] = {
        {"absolute XDG_CACHE_HOME", "-", dir.filePath("xdg").toUtf8(), dir.filePath("xdg/duomira/imports")},
        {"relative XDG_CACHE_HOME", dir.filePath("home").toUtf8(), "rel-cache",
         dir.filePath("home/.cache/duomira/imports")},
        {"HOME unset", "-", "-", ""},
        {"HOME missing", dir.filePath("missing/x").toUtf8(), "-", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        for (const auto& [name, value] : {std::pair{"HOME", c.Home}, std::pair{"XDG_CACHE_HOME", c.Cache}})
            value == "-" ? qunsetenv(name) : qputenv(name, value);
        const Run_Result r = Snapshot({cube, Out()});
        EXPECT_EQ(r.Status, 0) << r.Err;
        if (c.Entries.isEmpty()) {
            EXPECT_TRUE(
                QString::fromStdString(r.Err).startsWith("duomira-snapshot: no usable home folder, so "
                                                         "imports are kept in "))
                << r.Err;
            EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
        } else {
            EXPECT_EQ(r.Err, "");
            EXPECT_EQ(QDir(c.Entries).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
        }
    }
    EXPECT_FALSE(QFileInfo::exists("rel-cache"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
    qputenv("HOME", saved_home);
    saved_cache.isNull() ? qunsetenv("XDG_CACHE_HOME") : qputenv("XDG_CACHE_HOME", saved_cache);
}

TEST_F(Snapshot_Tool, BadInputExitsWithItsCode) {
    ASSERT_TRUE(Copy_File(program + "/Models/Cube.def", dir.filePath("no-textures/Models/Cube.def")));
    QFile bad(dir.filePath("bad.def"));
    bad.open(QIODevice::WriteOnly);
    bad.write("\"Cube.png\"\n3\n");
    bad.close();
    struct Case {
        const char* name;
        QStringList args;
        int Status;
        std::string message;  // in stderr
    };
    const Case cases[] = {
        {"nothing", {}, 2, "usage: duomira-snapshot"},
        {"one operand", {"Sphere"}, 2, "usage:"},
        {"three operands", {"Sphere", Out(), "more"}, 2, "usage:"},
        {"unknown option", {"--shiny", "Sphere", Out()}, 2, "unknown option --shiny"},
        {"missing value", {"Sphere", Out(), "--fov"}, 2, "--fov needs a value"},
        {"FOV beyond its slider", {"--fov", "76", "Sphere", Out()}, 2, "bad value for --fov"},
        {"separation below its slider", {"--separation", "31", "Sphere", Out()}, 2, "bad value"},
        {"scale not a number", {"--scale", "big", "Sphere", Out()}, 2, "bad value"},
        {"lighting unknown", {"--lighting", "bright", "Sphere", Out()}, 2, "bad value"},
        {"rotation of one angle", {"--rotate", "0.5", "Sphere", Out()}, 2, "bad value"},
        {"rotation not finite", {"--rotate", "inf,0", "Sphere", Out()}, 2, "bad value"},
        {"screen width zero", {"--screen-width", "0", "Sphere", Out()}, 2, "bad value"},
        {"no such model", {"Teapot", Out()}, 1, "Error Loading Model Definition File"},
        {"no such file", {dir.filePath("none.def"), Out()}, 1, "Error Loading Model Definition File"},
        {"bad model file", {dir.filePath("bad.def"), Out()}, 1, "Error Loading Model Definition File"},
        {"texture missing",
         {dir.filePath("no-textures/Models/Cube.def"), Out()},
         1,
         "Error -2005529776 while loading texture."},
        {"unwritable output", {"Cube", dir.filePath("no/such/dir/out.png")}, 1, "cannot write"},
        {"a full disk", {"Cube", "/dev/full"}, 1, "cannot write /dev/full"},
        {"zoom beyond 8", {"--zoom", "9", "Cube", Out()}, 2, "bad value for --zoom: '9'"},
        {"zoomed beyond the device",
         {"--surface", "1346x562", "--zoom", "8", "Cube", Out()},
         2,
         "more than 8192 pixels"},
        {"format unknown", {"--format", "gif", "Cube", Out()}, 2, "bad value for --format"},
        {"rotations and a turntable",
         {"--rotate", "1,0", "--turntable", "4", "Cube", Out()},
         2,
         "cannot be used together"},
        {"no settings file", {"--settings", dir.filePath("none.txt"), "Cube", Out()}, 2, "cannot read"},
        {"bad settings file",
         {"--settings", dir.filePath("bad.txt"), "Cube", Out()},
         2,
         "bad.txt: line 2: unknown key 'colour'"},
        {"settings unwritable",
         {"--save-settings", dir.filePath("no/such/dir/s.txt"), "Cube", Out()},
         1,
         "cannot write"},
        // A settings file is read only from a regular file of at most 2 MiB: a device never ends,
        // a pipe may never deliver.
        {"settings from a device",
         {"--settings", "/dev/zero", "Cube", Out()},
         2,
         "cannot read /dev/zero: not a regular file"},
        {"settings from a pipe",
         {"--settings", dir.filePath("pipe"), "Cube", Out()},
         2,
         "not a regular file"},
        {"settings file beyond 2 MiB",
         {"--settings", dir.filePath("huge.txt"), "Cube", Out()},
         2,
         "huge.txt: larger than 2 MiB"},
        // One cap on the pictures of a run, the turntable's, however the views are asked for.
        {"rotate lines beyond the cap",
         {"--settings", dir.filePath("turns.txt"), "Cube", Out()},
         2,
         "more than 3600 views in one run"},
        {"settings saved over the picture",
         {"--save-settings", Out(), "Cube", Out()},
         2,
         "--save-settings names a file a picture goes to"},
        {"settings saved over one of the pictures",
         {"--turntable", "3", "--save-settings", dir.filePath("out-002.png"), "Cube", Out()},
         2,
         "--save-settings names a file a picture goes to"},
        {"an output suffix the tool does not write",
         {"Cube", dir.filePath("out.bmp")},
         2,
         "OUT must end in .png, .jpg, .jpeg, .jps or .pns"},
        {"an MPO under another suffix", {"--format", "mpo", "Cube", Out()}, 2, "OUT must end in .mpo"},
        {"a wiggle as a GIF",
         {"--format", "wiggle", "Cube", dir.filePath("w.gif")},
         2,
         "OUT must end in .png or .apng"},
    };
    QFile settings(dir.filePath("bad.txt"));
    settings.open(QIODevice::WriteOnly);
    settings.write("depth=3\ncolour=red\n");
    settings.close();
    ASSERT_EQ(::mkfifo(dir.filePath("pipe").toLocal8Bit().constData(), 0600), 0);
    QFile huge(dir.filePath("huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("# " + QByteArray((2 << 20) - 2, 'x'));
    huge.write("\n");
    huge.close();
    QFile turns(dir.filePath("turns.txt"));
    ASSERT_TRUE(turns.open(QIODevice::WriteOnly));
    for (int i = 0; i <= Max_Views; ++i) turns.write("rotate=0," + QByteArray::number(i) + "\n");
    turns.close();
    for (const Case& k : cases) {
        const Run_Result r = Snapshot(k.args);
        EXPECT_EQ(r.Status, k.Status) << k.name << "\n" << r.Err;
        EXPECT_NE(r.Err.find(k.message), std::string::npos) << k.name << "\n" << r.Err;
        if (k.Status == 2) {
            EXPECT_FALSE(QFileInfo::exists(Out())) << k.name;
        }
    }
    const Run_Result help = Snapshot({"--help"});
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(
        help.Out,
        "usage: duomira-snapshot [-h|--help] [--up AXIS] [--separation N] [--depth N] [--fov N] [--scale N] [--cross]"
        " [--lighting off|flat|gouraud] [--texture] [--drag DX,DY;...] [--rotate AX,AY]... [--turntable N]"
        " [--format pair|jps|anaglyph|left|right|pns|mpo|half-sbs|top-bottom|row-interlaced|column-interlaced|"
        "checkerboard|wiggle|sbs-video|half-sbs-video] [--anaglyph dubois|half-colour|gray|green-magenta]"
        " [--swap] [--screen-origin X,Y] [--fps N] [--surface WxH] [--zoom K]"
        " [--screen-width PX] [--dpi N] [--eye-mm MM] [--viewing-mm MM] [--settings FILE]"
        " [--save-settings FILE] [--stats] [--json] [MODEL] OUT.png\n" +
            std::string(Snapshot_Model_Help) + "\n");
}

// Saved settings remake the picture exactly, drags, turns and format included, and options
// after --settings override it.
TEST_F(Snapshot_Tool, SavedSettingsRemakeThePicture) {
    const QString saved = dir.filePath("view.txt");
    const Run_Result first =
        Snapshot({"--depth",  "80",        "--fov",      "30",          "--cross",         "--lighting",
                  "gouraud",  "--texture", "--drag",     "12,-5;3,4",   "--rotate",        "0.123456789,-1.5",
                  "--format", "anaglyph",  "--anaglyph", "half-colour", "--save-settings", saved,
                  "Doughnut", Out()});
    ASSERT_EQ(first.Status, 0) << first.Err;
    const Run_Result again = Snapshot({"--settings", saved, dir.filePath("again.png")});
    ASSERT_EQ(again.Status, 0) << again.Err;
    EXPECT_EQ(QImage(dir.filePath("again.png")), QImage(Out()));
    Snapshot({"--settings", saved, "--drag", "12,-5", dir.filePath("other.png")});
    EXPECT_NE(QImage(dir.filePath("other.png")), QImage(Out()));
}

// Several views in one run: one file each, named in order, each the picture a run of its own
// would make; a turntable's views turn about y by equal steps.
TEST_F(Snapshot_Tool, SeveralViewsInOneRun) {
    ASSERT_EQ(Snapshot({"--rotate", "0.5,0", "--rotate", "0,0.5", "Cube", dir.filePath("many.png")}).Status,
              0);
    Snapshot({"--rotate", "0,0.5", "Cube", dir.filePath("one.png")});
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("many.png")));
    EXPECT_FALSE(QImage(dir.filePath("many-000.png")).isNull());
    EXPECT_EQ(QImage(dir.filePath("many-001.png")), QImage(dir.filePath("one.png")));
    EXPECT_NE(QImage(dir.filePath("many-000.png")), QImage(dir.filePath("one.png")));
    const Run_Result turn =
        Snapshot({"--turntable", "4", "--stats", "--format", "pns", "Cube", dir.filePath("t.pns")});
    ASSERT_EQ(turn.Status, 0) << turn.Err;
    EXPECT_NE(turn.Out.find("picture=" + dir.filePath("t-003.pns").toStdString() + "\n"), std::string::npos);
    Snapshot({"--rotate", "0,3.1415927", "--format", "pns", "Cube",
              dir.filePath("half-turn.pns")});  // pi as float32
    EXPECT_EQ(QImage(dir.filePath("t-002.pns")), QImage(dir.filePath("half-turn.pns")));
    EXPECT_EQ(QImage(dir.filePath("t-002.pns")).size(), QSize(2 * 673, 281));
}

// The file is written in the format its name asks for, whatever the picture's format; a name
// without a suffix gets the picture format's own.
TEST_F(Snapshot_Tool, OutputSuffixNamesTheFileFormat) {
    const struct {
        const char* Name;
        const char* Format;
        QByteArray Magic;
    } cases[] = {
        {"a.jpg", "pair", "\xff\xd8\xff"},  {"a.JPEG", "pair", "\xff\xd8\xff"},
        {"a.png", "jps", "\x89PNG"},        {"a.jps", "jps", "\xff\xd8\xff"},
        {"a.pns", "pns", "\x89PNG"},        {"no-suffix", "jps", "\xff\xd8\xff"},
        {"no-suffix-2", "pair", "\x89PNG"},
        // the other formats of one image follow the same rule; MPO and wiggle are files of
        // their own kind
        {"tv.jpg", "half-sbs", "\xff\xd8\xff"}, {"a.mpo", "mpo", "\xff\xd8\xff"},
        {"w.apng", "wiggle", "\x89PNG"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.Name);
        const Run_Result r = Snapshot({"--format", c.Format, "Cube", path});
        ASSERT_EQ(r.Status, 0) << c.Name << r.Err;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.read(c.Magic.size()), c.Magic) << c.Name;
    }
}

TEST_F(Snapshot_Tool, JsonIsOneObjectOfEverything) {
    const Run_Result r =
        Snapshot({"--json", "--rotate", "0.2,0.1", "--rotate", "0.1,0.2", "--eye-mm", "58", "Sphere", Out()});
    ASSERT_EQ(r.Status, 0) << r.Err;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.Out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.Out;
    const QJsonObject settings = doc.object()["settings"].toObject();
    EXPECT_EQ(settings["model"].toString(), "Sphere");
    EXPECT_EQ(settings["eye-mm"].toString(), "58");
    EXPECT_EQ(settings["rotate"].toArray().size(), 2);
    const QJsonArray pictures = doc.object()["pictures"].toArray();
    ASSERT_EQ(pictures.size(), 2);
    const QJsonObject p = pictures[1].toObject();
    EXPECT_EQ(p["file"].toString(), dir.filePath("out-001.png"));
    EXPECT_EQ(p["faces"].toInt(), 330);
    EXPECT_EQ(p["center_distance_px"].toInt(), 324);
    EXPECT_GT(p["parallax_max_mm"].toDouble(), p["parallax_min_mm"].toDouble());
    EXPECT_EQ(p["mode"].toString(), "parallel");
    EXPECT_TRUE(p["diverges"].isBool());
    EXPECT_TRUE(p["verdict"].toString().startsWith("Parallel viewing"));
}

// The default view on wider screens: the window's surface grows with the screen factor, and a
// screen N pixels across is taken to be as wide as the 1152-pixel one (96 dpi), so its pixels
// are N / 1152 times finer. Then each shipped entry's default pair fits its picture, each image
// in its own half, and is comfortable to free-view at every width, as it is at 1152, where the
// figures are those of the window as laid out. The surface that did not grow is too small: the
// Sphere is cut.
TEST_F(Snapshot_Tool, TheDefaultViewFitsAndIsComfortableOnWideScreens) {
    auto figures = [&](int screen_width, const View_Surface& surface, bool cross, const char* model) {
        QStringList args{"--json", "--screen-width", QString::number(screen_width), "--surface",
                         QString("%1x%2").arg(surface.Picture_Width).arg(surface.Picture_Height), "--dpi",
                         QString::number(96.0 * screen_width / 1152), model, Out()};
        if (cross) args.prepend("--cross");
        const Run_Result r = Snapshot(args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.Out)).object()["pictures"][0].toObject();
    };
    struct Case {
        int screen_width;
        bool cross;
    };
    const Case cases[] = {{1152, false}, {1920, false}, {2560, false}, {3840, false}, {1152, true}, {3840, true}};
    for (const Case& c : cases) {
        const View_Surface surface = Window_Surface_On(c.screen_width);
        for (const char* model : {"Cube", "Sphere", "BoxFrame", "Doughnut"}) {
            const std::string name = std::to_string(c.screen_width) + (c.cross ? " cross " : " ") + model;
            const QJsonObject p = figures(c.screen_width, surface, c.cross, model);
            EXPECT_EQ(p["width"].toInt(), surface.Picture_Width) << name;
            EXPECT_EQ(p["overlap_px"].toDouble(), 0) << name;
            EXPECT_FALSE(p["off_picture"].toBool()) << name;
            const QString verdict = p["verdict"].toString();
            EXPECT_TRUE(verdict.contains(": comfortable")) << name << ": " << verdict.toStdString();
            if (!c.cross) {
                EXPECT_LT(p["parallax_max_mm"].toDouble(), 63.0) << name;
            }
            if (c.screen_width == 1152) {
                EXPECT_EQ(p["center_distance_px"].toInt(), c.cross ? 112 : 324) << name;
            }
        }
    }
    const QJsonObject fixed = figures(1920, Window_Surface, false, "Sphere");
    EXPECT_TRUE(fixed["off_picture"].toBool());
    EXPECT_TRUE(fixed["verdict"].toString().contains("beyond the picture's edge"));
}

// --up stands an imported file on another of its axes, and a settings file keeps it.
TEST_F(Snapshot_Tool, UpAxisTurnsAnImportAndIsKept) {
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    const QString pyramid = dir.filePath("pyramid.obj");  // pointing along the file's +x
    ASSERT_TRUE(Write_File(pyramid, "v -1 -1 -1\nv -1 1 -1\nv -1 1 1\nv -1 -1 1\nv 4 0 0\n"
                                    "f 4 3 2 1\nf 1 2 5\nf 2 3 5\nf 3 4 5\nf 4 1 5\n"));
    const QString as_read = dir.filePath("as-read.png"), stood = dir.filePath("stood.png");
    const QString settings = dir.filePath("stood.txt"), again = dir.filePath("again.png");
    ASSERT_EQ(Snapshot({pyramid, as_read}).Status, 0);
    const Run_Result r = Snapshot({"--up", "+x", "--save-settings", settings, pyramid, stood});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(QImage(as_read), QImage(stood));
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nup=+x\n"));
    ASSERT_EQ(Snapshot({"--settings", settings, again}).Status, 0);
    EXPECT_EQ(QImage(again), QImage(stood));
    EXPECT_EQ(Snapshot({"--up", "sideways", pyramid, again}).Status, 2);
}

// A picture that cannot be written whole (here a file size limit plays the full disk) is an
// error, and the file that was at that path before is left as it was.
TEST_F(Snapshot_Tool, AFailedWriteKeepsTheEarlierFile) {
    ASSERT_EQ(Snapshot({"Cube", Out()}).Status, 0);
    const QByteArray before = [&] {
        QFile f(Out());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    Run_Result r;
    {
        const File_Size_Limit full(16 * 1024);  // far less than a Sphere picture at zoom 4
        r = Snapshot({"--zoom", "4", "--texture", "Sphere", Out()});
    }
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("cannot write " + Out().toStdString()), std::string::npos) << r.Err;
    QFile after(Out());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.png"});  // no temporary file left
}

// A turntable as one video: every view a frame, the eyes side by side, and the stereo layout in
// the stream (the container's tag) and in the frames (the H.264 frame packing message), as
// ffprobe reads them. A file name that names no video container is a usage error.
TEST_F(Snapshot_Tool, TurntableVideoCarriesItsStereoLayout) {
    struct Case {
        const char* format;
        const char* file;
        const char* size;
    };
    const Case cases[] = {
        {"sbs-video", "turn.mp4", "width=1346\nheight=282"},  // the eyes at full width, one black row more
        {"half-sbs-video", "turn.mkv", "width=674\nheight=282"},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.file);
        const Run_Result r = Snapshot({"--turntable", "6", "--format", c.format, "--stats", "Cube", path});
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");  // the encoder's own chatter stays quiet
        const Run_Result stream = Run_Program(
            QString("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v", "-show_entries",
                                 "stream=codec_name,width,height,nb_read_frames:stream_side_data=side_data_type,type,inverted",
                                 "-of", "default=nw=1", path});
        ASSERT_EQ(stream.Status, 0) << stream.Err;
        EXPECT_NE(stream.Out.find("codec_name=h264\n"), std::string::npos) << stream.Out;
        EXPECT_NE(stream.Out.find(c.size), std::string::npos) << stream.Out;
        EXPECT_NE(stream.Out.find("nb_read_frames=6\n"), std::string::npos) << stream.Out;
        EXPECT_NE(stream.Out.find("side_data_type=Stereo 3D\ntype=side by side\ninverted=0"), std::string::npos)
            << stream.Out;
        const Run_Result frame =
            Run_Program(QString("ffprobe"), {"-v", "error", "-read_intervals", "%+#1", "-show_entries",
                                             "frame_side_data=side_data_type", "-of", "default=nw=1", path});
        EXPECT_NE(frame.Out.find("side_data_type=Stereo 3D"), std::string::npos) << frame.Out;
        // Every view is reported, all of them in the one file.
        EXPECT_EQ(QString::fromStdString(r.Out).count("picture=" + path + "\n"), 6) << r.Out;
    }
    // The first frame is the first view's eyes: the left half near the left eye's picture.
    ASSERT_EQ(Snapshot({"--format", "left", "Cube", dir.filePath("left.png")}).Status, 0);
    ASSERT_EQ(Run_Program(QString("ffmpeg"), {"-v", "error", "-i", dir.filePath("turn.mp4"), "-frames:v", "1",
                                              dir.filePath("first.png")})
                  .Status,
              0);
    const QImage first = QImage(dir.filePath("first.png")).convertToFormat(QImage::Format_RGB32);
    const QImage left = QImage(dir.filePath("left.png"));
    ASSERT_EQ(first.size(), QSize(1346, 282));
    long long error = 0;
    for (int y = 0; y < 281; ++y)
        for (int x = 0; x < 673; ++x) error += std::abs(qGreen(first.pixel(x, y)) - qGreen(left.pixel(x, y)));
    EXPECT_LT(error / (673 * 281), 4);  // H.264 at visually lossless quality

    const Run_Result bad = Snapshot({"--format", "sbs-video", "Cube", dir.filePath("turn.avi")});
    EXPECT_EQ(bad.Status, 2);
    EXPECT_NE(bad.Err.find("OUT must end in .mp4, .m4v or .mkv"), std::string::npos) << bad.Err;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("turn.avi")));
}

// Without FFmpeg's libraries (here a broken libavcodec found first on the library path) a video
// fails with the loader's reason and leaves no file, and pictures are written as ever.
TEST_F(Snapshot_Tool, WithoutFfmpegAVideoFailsAndPicturesStillWrite) {
    QFile broken(dir.filePath(AVCODEC_SONAME));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a library\n");
    broken.close();
    const QByteArray saved = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", dir.path().toLocal8Bit());
    const Run_Result video = Snapshot({"--turntable", "3", "--format", "sbs-video", "Cube", dir.filePath("turn.mp4")});
    const Run_Result picture = Snapshot({"Cube", Out()});
    saved.isNull() ? qunsetenv("LD_LIBRARY_PATH") : qputenv("LD_LIBRARY_PATH", saved);
    EXPECT_EQ(video.Status, 1) << video.Err;
    EXPECT_NE(video.Err.find("cannot write " + dir.filePath("turn.mp4").toStdString() +
                             ": cannot load FFmpeg's libraries (" + broken.fileName().toStdString()),
              std::string::npos)
        << video.Err;
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("turn.mp4")));
    EXPECT_EQ(picture.Status, 0) << picture.Err;
    EXPECT_EQ(QImage(Out()).size(), QSize(673, 281));
}

// --stats speaks of the format: the one-screen parallax for an anaglyph, nothing for one eye,
// and the free-viewing verdict as before for the pair.
TEST_F(Snapshot_Tool, StatsSpeakOfTheFormat) {
    struct Case {
        std::vector<const char*> args;
        const char* verdict_start;
        const char* verdict_end;  // how the verdict line ends
    };
    const Case cases[] = {
        {{"--format", "anaglyph"}, "mode=anaglyph screen_parallax_min_px=-", " diverges=no"},
        {{"--format", "checkerboard", "--depth", "200"}, "mode=checkerboard screen_parallax_min_px=-", " diverges=no"},
        {{"--format", "left"}, "mode=left", "mode=left"},
        // The side-by-side files are the free-viewing pair: where its images lie comes too.
        {{"--format", "pns"}, "mode=parallel diverges=", "fix_crossed_separation=0"},
    };
    for (const Case& c : cases) {
        QStringList args;
        for (const char* a : c.args) args << a;
        const Run_Result r = Snapshot(args << "--stats" << "Sphere" << dir.filePath("s.png"));
        ASSERT_EQ(r.Status, 0) << r.Err;
        const QStringList lines = QString::fromStdString(r.Out).split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << r.Out;
        const QString verdict = lines.back();
        EXPECT_EQ(lines.size(), verdict.startsWith("mode=parallel") ? 5 : 4) << r.Out;
        EXPECT_TRUE(verdict.startsWith(c.verdict_start)) << verdict.toStdString();
        EXPECT_TRUE(verdict.endsWith(c.verdict_end)) << verdict.toStdString();
    }
}

}  // namespace
