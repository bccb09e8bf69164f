// The duomira-snapshot executable itself: options, models given by name or path, --stats, the
// exit codes and messages of bad input. Each case runs the real program.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "snapshot.h"

namespace {

struct Tool_Run {
    int exit_code;
    std::string out, err;
};

Tool_Run Snapshot(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(DUOMIRA_SNAPSHOT), args);
    if (!p.waitForFinished(60000)) return {-1, "", "did not finish"};
    const int code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;  // -2: crashed
    return {code, p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

bool Copy(const QString& from, const QString& to) {
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

struct Snapshot_Tool : ::testing::Test {
    QTemporaryDir dir;
    QString Out() const { return dir.filePath("out.png"); }
    const QString program = QStringLiteral(DUOMIRA_PROGRAM_DIR);
};

TEST_F(Snapshot_Tool, WritesTheFrameAndItsCounts) {
    const Tool_Run r = Snapshot({"--stats", "--texture", "--lighting", "gouraud", "Cube", Out()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "faces=6 triangles=12 visible_faces=6 visible_triangles=12\n");
    EXPECT_EQ(QImage(Out()).size(), QSize(673, 281));
}

// A .def file anywhere: its texture comes from the Textures folder beside the file's folder.
TEST_F(Snapshot_Tool, ModelByPath) {
    ASSERT_TRUE(Copy(program + "/Models/Cube.def", dir.filePath("elsewhere/Box.def")));
    ASSERT_TRUE(Copy(program + "/Textures/Cube.png", dir.filePath("Textures/Cube.png")));
    const Tool_Run r = Snapshot({"--texture", dir.filePath("elsewhere/Box.def"), Out()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    Snapshot({"--texture", "Cube", dir.filePath("by-name.png")});
    EXPECT_EQ(QImage(Out()), QImage(dir.filePath("by-name.png")));
}

TEST_F(Snapshot_Tool, BadInputExitsWithItsCode) {
    ASSERT_TRUE(Copy(program + "/Models/Cube.def", dir.filePath("no-textures/Models/Cube.def")));
    QFile bad(dir.filePath("bad.def"));
    bad.open(QIODevice::WriteOnly);
    bad.write("\"Cube.png\"\n3\n");
    bad.close();
    struct Case {
        const char* name;
        QStringList args;
        int exit_code;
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
    };
    for (const Case& k : cases) {
        const Tool_Run r = Snapshot(k.args);
        EXPECT_EQ(r.exit_code, k.exit_code) << k.name << "\n" << r.err;
        EXPECT_NE(r.err.find(k.message), std::string::npos) << k.name << "\n" << r.err;
    }
    const Tool_Run help = Snapshot({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(
        help.out,
        "usage: duomira-snapshot [-h|--help] [--separation N] [--depth N] [--fov N] [--scale N]"
        " [--cross] [--lighting off|flat|gouraud] [--texture] [--rotate AX,AY] [--screen-width PX] [--stats]"
        " MODEL OUT.png\n" +
            std::string(Snapshot_Model_Help) + "\n");
}

}  // namespace
