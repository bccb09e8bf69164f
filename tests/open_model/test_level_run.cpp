// A cache entry imported without its simplified levels (what the snapshot tool asks for) and
// completed later by Level_Run, with the real importer: the entry keeps its key and its memo,
// says that its levels are to be made until they are stored, and says so no more once they are
// or once making them failed; a run ended early leaves the entry to try again, with no process
// and no half file left.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>

#include "../import/generated_meshes.h"
#include "mesh/mesh_file.h"
#include "open_model/open_model.h"
#include "open_model_test_support.h"

namespace {

const QString Importer = QStringLiteral(DUOMIRA_IMPORT);
const QString Driver = QStringLiteral(DUOMIRA_IMPORT_DRIVER);

// The event loop runs until the condition holds or a minute passes.
bool Runs_Until(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// A process whose command line holds `text`, alive (not a zombie); false when there is none.
bool Process_Running_With(const QString& text) {
    for (const QString& pid : QDir("/proc").entryList({"[0-9]*"}, QDir::Dirs)) {
        QFile cmdline("/proc/" + pid + "/cmdline"), status("/proc/" + pid + "/status");
        if (!cmdline.open(QIODevice::ReadOnly) || !status.open(QIODevice::ReadOnly)) continue;
        if (!cmdline.readAll().contains(text.toUtf8())) continue;
        if (!status.readAll().contains("State:\tZ")) return true;
    }
    return false;
}

// The driver misbehaving as `mode` says, as an importer the run can start: its first argument
// is the misbehaviour, so a script puts it before the run's own.
QString Driver_Script(const QTemporaryDir& dir, const char* mode) {
    const QString path = dir.filePath(QString("importer-") + mode);
    std::ofstream(path.toStdString()) << "#!/bin/sh\nexec '" << DUOMIRA_IMPORT_DRIVER << "' " << mode << " \"$@\"\n";
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
    return path;
}

class Entry_Levels_Test : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        input = dir.filePath("sphere.obj");
        Write_Sphere_Obj(input.toStdString(), 120, 100);  // 23,600 triangles: one level
    }

    Import_Result Open(bool levels) const {
        Import_Request request{input, Importer, dir.filePath("cache"), {}};
        request.Levels = levels;
        return Import_Model_Now(request);
    }

    // The entry as the snapshot tool leaves it: its mesh without levels, and the mark.
    Import_Result Entry_Without_Levels() const {
        const Import_Result entry = Open(false);
        EXPECT_EQ(entry.Result, Import_Result::Outcome::Opened) << entry.Reason.toStdString();
        EXPECT_EQ(entry.Levels, Entry_Levels::To_Make);
        EXPECT_EQ(Levels_In(entry), 0u);
        return entry;
    }

    static std::size_t Levels_In(const Import_Result& entry) {
        Mesh mesh;
        std::string error;
        EXPECT_TRUE(Load_Mesh_File(entry.Location.Mesh_Path, mesh, error)) << error;
        return mesh.Levels.size();
    }

    static QStringList Models_Folder(const Import_Result& entry) {
        return QDir(QString::fromStdString(entry.Location.Root) + "/Models")
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    // The cache folder's staging folders, of imports and level runs alike.
    QStringList Staging() const {
        return QDir(dir.filePath("cache")).entryList({".staging-*"}, QDir::Dirs | QDir::Hidden);
    }

    static std::optional<Level_Result> Run_Levels(const QString& importer, const Import_Result& entry) {
        std::optional<Level_Result> result;
        Level_Run run(importer, entry, [&](const Level_Result& r) { result = r; });
        run.Start();
        EXPECT_TRUE(Runs_Until([&] { return result.has_value(); }));
        return result;
    }

    QTemporaryDir dir;
    QString input;
};

}  // namespace

// Made without levels or with them, the entry has one key: a window's open of the snapshot's
// entry is a hit (the importer not run again, the memo's hash used), and it is the same folder.
TEST_F(Entry_Levels_Test, WithoutLevelsTheEntryKeepsItsKeyAndIsCompletedInPlace) {
    const Import_Result made = Entry_Without_Levels();
    const Import_Result window = Open(true);
    EXPECT_TRUE(window.From_Cache);
    EXPECT_EQ(window.Location.Root, made.Location.Root);
    EXPECT_EQ(window.Levels, Entry_Levels::To_Make);

    const std::optional<Level_Result> r = Run_Levels(Importer, window);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Result, Level_Result::Outcome::Stored) << r->Reason.toStdString();
    EXPECT_EQ(Levels_In(window), 1u);
    EXPECT_EQ(Models_Folder(window), QStringList{"Model.dmesh"});
    EXPECT_TRUE(Staging().isEmpty());
    const Import_Result after = Open(false);
    EXPECT_TRUE(after.From_Cache);
    EXPECT_EQ(after.Location.Root, made.Location.Root);
    EXPECT_EQ(after.Levels, Entry_Levels::Complete);
}

// A model too small for a level is complete as it is, and an import with levels leaves no mark.
TEST_F(Entry_Levels_Test, NothingToMakeIsComplete) {
    Write_Sphere_Obj(input.toStdString(), 20, 20);
    const Import_Result small = Open(false);
    ASSERT_EQ(small.Levels, Entry_Levels::To_Make);
    const std::optional<Level_Result> r = Run_Levels(Importer, small);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Result, Level_Result::Outcome::Stored);
    EXPECT_EQ(Levels_In(small), 0u);
    EXPECT_EQ(Open(true).Levels, Entry_Levels::Complete);

    Write_Sphere_Obj(input.toStdString(), 120, 101);
    const Import_Result with = Open(true);
    EXPECT_FALSE(with.From_Cache);
    EXPECT_EQ(with.Levels, Entry_Levels::Complete);
    EXPECT_FALSE(QFileInfo::exists(Levels_To_Make_Path(QString::fromStdString(with.Location.Root))));
}

// An importer that crashes on the levels, or none to run: the entry still opens, its mesh as it
// was, and says that making them failed, so that no later open tries again.
TEST_F(Entry_Levels_Test, AFailureIsRecordedAndTheEntryStillOpens) {
    const struct {
        QString Importer;
        QString Reason;
    } cases[] = {
        {Driver_Script(dir, "levels-crash"), "the importer failed"},
        {dir.filePath("no-importer"), "cannot run the importer " + dir.filePath("no-importer")},
    };
    for (const auto& c : cases) {
        QDir(dir.filePath("cache")).removeRecursively();
        const Import_Result entry = Entry_Without_Levels();
        const QByteArray before = [&] {
            QFile f(QString::fromStdString(entry.Location.Mesh_Path));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const std::optional<Level_Result> r = Run_Levels(c.Importer, entry);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Result, Level_Result::Outcome::Failed);
        EXPECT_EQ(r->Reason, c.Reason);
        const Import_Result again = Open(true);
        EXPECT_EQ(again.Result, Import_Result::Outcome::Opened);
        EXPECT_TRUE(again.From_Cache);
        EXPECT_EQ(again.Levels, Entry_Levels::Failed);
        QFile mesh(QString::fromStdString(again.Location.Mesh_Path));
        ASSERT_TRUE(mesh.open(QIODevice::ReadOnly));
        EXPECT_EQ(mesh.readAll(), before);
        EXPECT_EQ(Models_Folder(again), QStringList{"Model.dmesh"});
    }
}

// The run given up while its child works (another entry's levels wanted, or the window closed
// in an orderly way): the child ends, its new file goes with it, and the entry asks again.
TEST_F(Entry_Levels_Test, ARunEndedEarlyLeavesNoProcessNoHalfFileAndAsksAgain) {
    const QString hanging = Driver_Script(dir, "levels-hang");
    const Import_Result entry = Entry_Without_Levels();
    const QString mesh = QString::fromStdString(entry.Location.Mesh_Path);
    {
        bool called = false;
        Level_Run run(hanging, entry, [&](const Level_Result&) { called = true; });
        run.Start();
        ASSERT_TRUE(Runs_Until([&] { return Models_Folder(entry).size() == 2; })) << "no new file was made";
        ASSERT_TRUE(Process_Running_With(mesh));
        EXPECT_FALSE(called);
    }
    EXPECT_FALSE(Process_Running_With(mesh));
    EXPECT_EQ(Models_Folder(entry), QStringList{"Model.dmesh"});
    EXPECT_EQ(Open(true).Levels, Entry_Levels::To_Make);
}

// The window's process ending at once (Exit, a fatal error: no destructor runs) with the child
// at work: the child is told by the system and removes its file as it ends.
TEST_F(Entry_Levels_Test, TheCallersEndEndsTheChildWithoutAHalfFile) {
    const Import_Result entry = Entry_Without_Levels();
    const QString mesh = QString::fromStdString(entry.Location.Mesh_Path);
    QProcess caller;
    caller.start(QStringLiteral(END_DURING_LEVELS),
                 {Driver_Script(dir, "levels-hang"), QString::fromStdString(entry.Location.Root)});
    ASSERT_TRUE(caller.waitForFinished(60000));
    ASSERT_EQ(caller.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(caller.exitCode(), 0) << "the caller did not see the new file";
    EXPECT_TRUE(Runs_Until([&] { return !Process_Running_With(mesh); }));
    EXPECT_TRUE(Runs_Until([&] { return Models_Folder(entry) == QStringList{"Model.dmesh"}; }));
    EXPECT_EQ(Open(true).Levels, Entry_Levels::To_Make);
}
