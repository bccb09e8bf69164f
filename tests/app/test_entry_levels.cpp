// A model whose cache entry the snapshot tool made, without the simplified levels it never
// draws, opened in the window with the real importer: the window has the levels made while the
// model is on screen, says so in the detail tip meanwhile, and draws them while the model moves
// once they are stored; an entry whose levels could not be made opens at full detail and says so.

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "../import/generated_meshes.h"
#include "app/frame_loop.h"
#include "app/model_opener.h"
#include "app/motion_detail.h"
#include "app_test_support.h"
#include "mesh/mesh_file.h"
#include "open_model/open_model.h"

namespace {

class Entry_Levels_Window : public Form_Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        input = dir.filePath("sphere.obj");
        Write_Sphere_Obj(input.toStdString(), 120, 100);  // 23,600 triangles: one level
        form->Opener->Importer = QStringLiteral(DUOMIRA_PROGRAM_DIR "/duomira-import");
        form->Opener->Cache_Dir = dir.filePath("cache/duomira/imports");
        platform.Install(*form);
        Started_Form();
    }

    // The snapshot tool's first picture of the file, with this cache. No event of the window's
    // is handled meanwhile.
    void Run_Snapshot() {
        QProcess snapshot;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        snapshot.setProcessEnvironment(environment);
        snapshot.start(QStringLiteral(DUOMIRA_PROGRAM_DIR "/duomira-snapshot"), {input, dir.filePath("pair.png")});
        EXPECT_TRUE(snapshot.waitForFinished(60000));
        EXPECT_EQ(snapshot.exitCode(), 0) << snapshot.readAllStandardError().toStdString();
    }

    // The entry the snapshot tool leaves in an empty cache.
    QString Snapshot_Entry() {
        Run_Snapshot();
        const QStringList entries = QDir(form->Opener->Cache_Dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        EXPECT_EQ(entries.size(), 1);
        return entries.isEmpty() ? QString() : form->Opener->Cache_Dir + '/' + entries[0];
    }

    static std::size_t Stored_Levels(const QString& entry) {
        Mesh mesh;
        std::string error;
        EXPECT_TRUE(Load_Mesh_File((entry + "/Models/Model.dmesh").toStdString(), mesh, error)) << error;
        return mesh.Levels.size();
    }

    // Frame passes, as the loop runs them, until the condition holds or a minute passes.
    bool Passes_Until(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 60000) return false;
            Frame_Pass(*form, counters);
        }
        return true;
    }

    // The level a drag would draw now, with full frames that take four refresh periods.
    std::size_t Level_While_Dragging() {
        Motion_Detail detail;
        for (int i = 0; i < 4; ++i) Note_Full_Frame(detail, 4.0 / 60.0);
        const auto now = std::chrono::steady_clock::now();
        Note_Motion(detail, now);
        return Motion_Level(detail, form->Mesh, now, 60.0);
    }

    QTemporaryDir dir;
    QString input;
    Fake_Platform platform;
    Frame_Counters counters;
};

}  // namespace

TEST_F(Entry_Levels_Window, TheSnapshotsEntryGetsItsLevelsWhileShown) {
    const QString entry = Snapshot_Entry();
    ASSERT_EQ(Levels_Of_Entry(entry), Entry_Levels::To_Make);
    ASSERT_EQ(Stored_Levels(entry), 0u);

    Open_Model_Files(*form, {input});
    ASSERT_TRUE(Passes_Until([&] { return Mesh_View_Loaded(form->Mesh); }));
    // The child cannot have ended within the pass that showed the model: motion still draws the
    // whole mesh, and the tip says why.
    EXPECT_EQ(Mesh_Level_Count(form->Mesh), 0u);
    EXPECT_EQ(Level_While_Dragging(), 0u);
    EXPECT_EQ(form->Label_Detail->text(), "Detail: full");
    EXPECT_TRUE(form->Label_Detail->toolTip().contains("are being made")) << form->Label_Detail->toolTip().toStdString();

    ASSERT_TRUE(Passes_Until([&] { return Mesh_Level_Count(form->Mesh) > 0; }));
    EXPECT_EQ(Level_While_Dragging(), 1u);
    EXPECT_FALSE(form->Label_Detail->toolTip().contains("being made"));
    EXPECT_TRUE(form->Label_Detail->toolTip().contains("drawn simplified"));
    EXPECT_EQ(Levels_Of_Entry(entry), Entry_Levels::Complete);
    EXPECT_EQ(Stored_Levels(entry), 1u);
    EXPECT_EQ(form->Opener->Shown_Mesh, entry + "/Models/Model.dmesh");
}

// Levels that could not be made: no child, the whole mesh while moving, and the tip says so.
TEST_F(Entry_Levels_Window, AnEntryWhoseLevelsFailedOpensAtFullDetail) {
    const QString entry = Snapshot_Entry();
    QFile failed(Levels_Failed_Path(entry));
    ASSERT_TRUE(failed.open(QIODevice::WriteOnly));
    failed.write("the importer failed\n");
    failed.close();
    ASSERT_TRUE(QFile::remove(Levels_To_Make_Path(entry)));

    Open_Model_Files(*form, {input});
    ASSERT_TRUE(Passes_Until([&] { return Mesh_View_Loaded(form->Mesh); }));
    for (int i = 0; i < 20; ++i) Frame_Pass(*form, counters);
    EXPECT_FALSE(form->Opener->Levels);
    EXPECT_EQ(Mesh_Level_Count(form->Mesh), 0u);
    EXPECT_EQ(Level_While_Dragging(), 0u);
    EXPECT_TRUE(form->Label_Detail->toolTip().contains("could not be made")) << form->Label_Detail->toolTip().toStdString();
    EXPECT_EQ(Stored_Levels(entry), 0u);

    // Another model on show: the tip no longer speaks of this one's levels.
    form->Combo_Object->setCurrentIndex(1);
    emit form->Combo_Object->activated(1);
    Frame_Pass(*form, counters);
    EXPECT_FALSE(Mesh_View_Loaded(form->Mesh));
    EXPECT_EQ(form->Frame->Detail.Levels, Level_Supply::As_Loaded);
}

// The user's file changes on disk and, before the window reads it again, the snapshot tool makes
// the new version's entry: the reload hits that entry and the window has its levels made too.
TEST_F(Entry_Levels_Window, AReloadOfTheSnapshotsEntryGetsItsLevels) {
    Open_Model_Files(*form, {input});
    ASSERT_TRUE(Passes_Until([&] { return Mesh_View_Loaded(form->Mesh); }));
    ASSERT_GT(Mesh_Level_Count(form->Mesh), 0u);  // the window's own import makes them
    const QString first_mesh = form->Opener->Shown_Mesh;

    // The snapshot runs before any event is handled, so the watch cannot import the file first.
    Write_Sphere_Obj(input.toStdString(), 124, 100);
    Run_Snapshot();
    QString entry;
    for (const QString& name : QDir(form->Opener->Cache_Dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (Levels_Of_Entry(form->Opener->Cache_Dir + '/' + name) == Entry_Levels::To_Make)
            entry = form->Opener->Cache_Dir + '/' + name;
    ASSERT_FALSE(entry.isEmpty());

    ASSERT_TRUE(Passes_Until([&] { return form->Opener->Shown_Mesh != first_mesh; }));
    EXPECT_EQ(form->Opener->Shown_Mesh, entry + "/Models/Model.dmesh");
    EXPECT_EQ(Mesh_Level_Count(form->Mesh), 0u);
    ASSERT_TRUE(Passes_Until([&] { return Mesh_Level_Count(form->Mesh) > 0; }));
    EXPECT_EQ(Levels_Of_Entry(entry), Entry_Levels::Complete);
    EXPECT_EQ(Stored_Levels(entry), 1u);
}
