// Opening the user's own files in the window, with tests/open_model/fake_import.sh standing in
// for duomira-import: each file becomes a selected entry after the four shipped ones, an import
// runs while the frame loop goes on, choosing the entry again reloads it, and a file that cannot
// be opened is one message with the model on screen left as it was. A file on screen that is
// saved again is read again with the view kept, and the files opened are kept for Open Recent.

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressDialog>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>

#include <QCheckBox>
#include <QRadioButton>

#include "app/controls_layout.h"
#include "app/model_opener.h"
#include "app/model_watch.h"
#include "app/recent_files.h"
#include "app/user_settings.h"
#include "app/view_keys.h"
#include "app_test_support.h"
#include "mesh/mesh_file.h"
#include "model/model_file.h"
#include "model/rotation.h"
#include "render/renderer.h"
#include "support/test_files.h"
#include "view/view.h"

namespace {

int Lines_In(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
}

class Opener_Test : public Form_Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        qputenv("FAKE_IMPORT_LOG", dir.filePath("importer.log").toUtf8());
        qputenv("FAKE_IMPORT_CUBE", DUOMIRA_PROGRAM_DIR);
        form->Opener->Importer = QStringLiteral(DUOMIRA_SOURCE_DIR "/tests/open_model/fake_import.sh");
        form->Opener->Cache_Dir = dir.filePath("cache");
        platform.Install(*form);
        Started_Form();
        Choose(1);  // Sphere on screen before any file is opened
    }

    void Choose(int index) {
        form->Combo_Object->setCurrentIndex(index);
        emit form->Combo_Object->activated(index);
    }

    // Frame passes, as the loop runs them, until the condition holds or ten seconds pass.
    bool Passes_Until(const std::function<bool()>& condition) {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > 10000) return false;
            Frame_Pass(*form, counters);
        }
        return true;
    }

    QString Def_File(const QString& name) {
        const QString path = dir.filePath("mine/Models/" + name);
        EXPECT_TRUE(Copy_File(DUOMIRA_PROGRAM_DIR "/Models/Cube.def", path));
        Copy_File(DUOMIRA_PROGRAM_DIR "/Textures/Cube.png", dir.filePath("mine/Textures/Cube.png"));
        return path;
    }
    // The shipped cube as a mesh file, with its texture beside the file's folder.
    QString Mesh_File(const QString& name) {
        auto cube = std::make_unique<Scene>();
        Load_Model(*cube, DUOMIRA_PROGRAM_DIR, "Cube.def", {});
        Mesh mesh = Mesh_Of_Scene(*cube);
        mesh.Texture_Name = "Cube.png";
        const QString path = dir.filePath("mine/Models/" + name);
        QDir().mkpath(dir.filePath("mine/Models"));
        std::string error;
        EXPECT_TRUE(Write_Mesh_File(path.toStdString(), mesh, error)) << error;
        Copy_File(DUOMIRA_PROGRAM_DIR "/Textures/Cube.png", dir.filePath("mine/Textures/Cube.png"));
        return path;
    }
    QString Input(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Write_File(path, content));
        return path;
    }

    QTemporaryDir dir;
    Fake_Platform platform;
    Frame_Counters counters;
};

TEST_F(Opener_Test, DefinitionFileBecomesTheSelectedEntryAfterTheFour) {
    const QString path = Def_File("Box.def");
    Open_Model_Files(*form, {path});
    ASSERT_EQ(form->Combo_Object->count(), 5);
    EXPECT_EQ(form->Combo_Object->itemText(4), "Box.def");
    EXPECT_EQ(form->Combo_Object->itemData(4, Qt::ToolTipRole).toString(), path);
    EXPECT_EQ(form->Combo_Object->currentIndex(), 4);
    EXPECT_EQ(form->Combo_Object->toolTip(), path);
    EXPECT_EQ(form->scene->Face_Count, 6);
    EXPECT_NE(form->renderer.Texture, nullptr);
    // The same file again keeps its one entry; the shipped entries are untouched.
    Open_Model_Files(*form, {path});
    EXPECT_EQ(form->Combo_Object->count(), 5);
    Choose(0);
    EXPECT_EQ(form->Combo_Object->toolTip(), "");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form->Combo_Object->itemText(i),
                  (QStringList{"Cube", "Sphere", "BoxFrame", "Doughnut"}[i]));
    EXPECT_TRUE(host.Shown_Messages.empty());
}

// A mesh file opens where it lies and is what the window draws and counts; a shipped entry
// then gives the faces back.
TEST_F(Opener_Test, MeshFileIsDrawnUntilAnotherEntryIsChosen) {
    const QString path = Mesh_File("Box.dmesh");
    Open_Model_Files(*form, {path});
    ASSERT_EQ(form->Combo_Object->count(), 5);
    EXPECT_EQ(form->Combo_Object->currentIndex(), 4);
    ASSERT_TRUE(Mesh_View_Loaded(form->Mesh));
    EXPECT_EQ(form->Mesh.Triangles, 12u);
    EXPECT_NE(form->renderer.Texture, nullptr);
    EXPECT_EQ(Shown_Statistics(*form->scene, form->Mesh).Triangles, 12);
    Choose(1);
    EXPECT_FALSE(Mesh_View_Loaded(form->Mesh));
    EXPECT_EQ(Shown_Statistics(*form->scene, form->Mesh).Faces, 330);
    Choose(4);  // the mesh again
    EXPECT_TRUE(Mesh_View_Loaded(form->Mesh));
    EXPECT_TRUE(host.Shown_Messages.empty());
}

// A file of the user's comes up lit (Gouraud) and textured; the shipped entries keep their plain
// start, and what the user turned off (or flat shading chosen) stays as the user left it.
TEST_F(Opener_Test, OpenedFilesComeUpLitAndTexturedUnlessTurnedOff) {
    EXPECT_FALSE(form->Check_Lighting->isChecked() || form->Check_Texture->isChecked());  // Sphere
    const QString path = Def_File("Box.def");
    Open_Model_Files(*form, {path});
    EXPECT_TRUE(form->Check_Lighting->isChecked());
    EXPECT_TRUE(form->Option_Gouraud_Shading->isChecked() && form->Option_Gouraud_Shading->isEnabled());
    EXPECT_TRUE(form->Check_Texture->isChecked());
    EXPECT_TRUE(form->scene->Lighting_On && form->scene->Gouraud_Selected && form->scene->Texture_On);

    form->Check_Lighting->click();  // the user's own clicks
    form->Check_Texture->click();
    Choose(0);
    Open_Model_Files(*form, {path});
    EXPECT_FALSE(form->Check_Lighting->isChecked());
    EXPECT_FALSE(form->Check_Texture->isChecked());

    form = std::make_unique<DuomiraForm>();  // a new run: the user lights the model with flat shading
    SetUp();
    form->Check_Lighting->click();
    form->Option_Flat_Shading->click();
    Open_Model_Files(*form, {path});
    EXPECT_TRUE(form->Option_Flat_Shading->isChecked());
    EXPECT_TRUE(form->Check_Texture->isChecked());
}

// What the import left out is one line under the panels while its model is shown, from the
// cache too; a shipped entry takes the line away, and the progress window speaks in words.
TEST_F(Opener_Test, ImportWarningsShowUnderThePanels) {
    const QString path = Input("plank.obj", "warn\n");
    Open_Model_Files(*form, {path});
    ASSERT_TRUE(Passes_Until([&] { return form->Combo_Object->count() == 5; }));
    const QStatusBar* line = form->findChild<QStatusBar*>("Import_Warnings");
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->currentMessage(), "Note: texture wood.tga cannot be decoded");
    // Below the panels, whole, in a window that grew by its height; and back to its size after.
    const int plain_height = form->menuBar()->sizeHint().height() + form->centralWidget()->height();
    EXPECT_GE(line->geometry().top(), form->centralWidget()->geometry().bottom());
    EXPECT_EQ(line->geometry().bottom(), form->height() - 1);
    EXPECT_EQ(form->height(), plain_height + line->height());
    EXPECT_EQ(form->centralWidget()->size(), QSize(Client_Width, Client_Height));
    Choose(0);
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(form->height(), plain_height);
    Choose(4);  // from the cache this time
    ASSERT_TRUE(Passes_Until([&] { return line->isVisible(); }));
    EXPECT_EQ(line->currentMessage(), "Note: texture wood.tga cannot be decoded");
    Open_Model_Files(*form, {Def_File("Box.def")});
    EXPECT_FALSE(line->isVisible());
}

// Application > Up Axis imports the file on screen again stood on the chosen axis, through the
// cache; it is offered only while an imported file is shown.
TEST_F(Opener_Test, UpAxisImportsTheShownFileAgain) {
    QMenu* menu = form->Menu_Application_Up_Axis;
    const QString path = Input("part.stl", "ok\n");
    Open_Model_Files(*form, {path});
    ASSERT_TRUE(Passes_Until([&] { return form->Combo_Object->count() == 5; }));
    ASSERT_TRUE(menu->isEnabled());
    EXPECT_TRUE(menu->findChild<QAction*>("Menu_Up_Axis_File")->isChecked());
    QAction* plus_z = menu->findChild<QAction*>("Menu_Up_Axis_Pz");
    ASSERT_NE(plus_z, nullptr);
    plus_z->trigger();
    ASSERT_TRUE(Passes_Until([&] { return Lines_In(dir.filePath("importer.log")) == 2; }));
    ASSERT_TRUE(Passes_Until([&] { return !form->Opener->Run; }));
    QFile log(dir.filePath("importer.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray second = log.readAll().split('\n')[1];
    EXPECT_TRUE((" " + second).contains(" --up +z "))
        << second.toStdString() << ": the second import stands it on +z";
    EXPECT_EQ(form->Combo_Object->currentIndex(), 4);
    EXPECT_TRUE(plus_z->isChecked());
    Choose(0);
    EXPECT_FALSE(menu->isEnabled());
    Choose(4);  // its axis holds for the run, and its import is in the cache now
    ASSERT_TRUE(Passes_Until([&] { return !form->Opener->Run && menu->isEnabled(); }));
    EXPECT_TRUE(plus_z->isChecked());
    EXPECT_EQ(Lines_In(dir.filePath("importer.log")), 2);
    Open_Model_Files(*form, {Def_File("Box.def")});
    EXPECT_FALSE(menu->isEnabled());  // a model definition file has no axes to choose
}

TEST_F(Opener_Test, ImportRunsWhileTheLoopDrawsAndChoosingTheEntryReloadsIt) {
    const QString path = Input("cube.obj", "ok\n");
    Open_Model_Files(*form, {path});
    EXPECT_EQ(form->Combo_Object->count(), 4);  // not opened yet: the import runs off the loop
    ASSERT_TRUE(Passes_Until([&] { return form->Combo_Object->count() == 5; }));
    EXPECT_EQ(form->findChild<QProgressDialog*>(), nullptr);
    EXPECT_EQ(form->Combo_Object->itemText(4), "cube.obj");
    EXPECT_EQ(form->Combo_Object->currentIndex(), 4);
    EXPECT_EQ(form->scene->Face_Count, 6);

    const Vector3 first = form->scene->Faces[1].Vertex[0];
    Rotate_Model(*form->scene, 0.5f, 0.25f, 0.0f);
    Choose(1);
    ASSERT_EQ(form->scene->Face_Count, 330);  // Sphere
    Choose(4);
    ASSERT_TRUE(Passes_Until([&] { return form->scene->Face_Count == 6; }));
    EXPECT_EQ(form->scene->Faces[1].Vertex[0].x, first.x);  // in the file's orientation again
    EXPECT_EQ(form->scene->Faces[1].Vertex[0].z, first.z);
    EXPECT_EQ(Lines_In(dir.filePath("importer.log")), 1);  // the second time came from the cache
    EXPECT_TRUE(host.Shown_Messages.empty());
}

TEST_F(Opener_Test, FileThatCannotBeOpenedIsOneMessageAndTheModelStays) {
    const QString truncated = Def_File("Truncated.def");
    ASSERT_TRUE(Write_File(truncated, "\"Cube.png\"\n6\n4\n1,1,1\n"));
    const QString no_texture = dir.filePath("bare/Models/Bare.def");
    ASSERT_TRUE(Copy_File(DUOMIRA_PROGRAM_DIR "/Models/Cube.def", no_texture));
    const QString cut_mesh = Mesh_File("Cut.dmesh");
    QFile cut(cut_mesh);
    ASSERT_TRUE(cut.resize(cut.size() - 4));
    std::string cut_reason;
    Mesh unused;
    ASSERT_FALSE(Load_Mesh_File(cut_mesh.toStdString(), unused, cut_reason));
    const QString mesh_without_texture = dir.filePath("bare/Models/Bare.dmesh");
    ASSERT_TRUE(QFile::copy(Mesh_File("Whole.dmesh"), mesh_without_texture));
    struct Case {
        QString Path;
        std::string Reason;
    };
    const Case cases[] = {
        {truncated, Load_Error_Message},
        {no_texture, Texture_Failure_Message(Err_File_Not_Found)},
        {cut_mesh, cut_reason},
        {mesh_without_texture, Texture_Failure_Message(Err_File_Not_Found)},
        {Input("empty.obj", "fail\n"), "no triangles"},
        {Input("crash.obj", "crash\n"), "the importer failed"},
        {dir.filePath("missing.stl"), "no such file or directory"},
    };
    const Vector3 corner = form->scene->Faces[1].Vertex[0];
    const IDirect3DTexture8* texture = form->renderer.Texture.get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        host.Shown_Messages.clear();
        EXPECT_NO_THROW({
            Open_Model_Files(*form, {c.Path});
            ASSERT_TRUE(Passes_Until([&] { return !host.Shown_Messages.empty(); }));
        });
        EXPECT_EQ(host.Messages(),
                  std::vector<std::string>{"Could not open " + c.Path.toStdString() + " (" + c.Reason + ")"});
        EXPECT_EQ(form->scene->Face_Count, 330);
        EXPECT_EQ(form->scene->Faces[1].Vertex[0].x, corner.x);
        EXPECT_EQ(form->renderer.Texture.get(), texture);
        EXPECT_EQ(form->Combo_Object->count(), 4);
        EXPECT_EQ(form->Combo_Object->currentIndex(), 1);
        EXPECT_FALSE(Mesh_View_Loaded(form->Mesh));
        EXPECT_EQ(form->renderer.Present_Params.EnableAutoDepthStencil, 0) << "the faces draw as before";
        EXPECT_EQ(form->findChild<QProgressDialog*>(), nullptr) << "nothing left to show itself later";
    }
}

TEST_F(Opener_Test, CancelKillsTheImportAndDropsTheFilesQueuedBehindIt) {
    const QString slow = Input("slow.obj", "hang\n");
    Open_Model_Files(*form, {slow, Input("next.obj", "ok\n")});
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(Passes_Until([&] {
        progress = form->findChild<QProgressDialog*>("Import_Progress");
        return progress && progress->isVisible();
    }));
    EXPECT_EQ(progress->windowModality(), Qt::NonModal);  // the window stays in use meanwhile
    EXPECT_TRUE(progress->testAttribute(Qt::WA_ShowWithoutActivating));
    ASSERT_TRUE(Passes_Until([&] { return QFileInfo::exists(slow + ".pid"); }));
    // As a click on Cancel arrives: an event the next pass delivers.
    QMetaObject::invokeMethod(
        progress, [progress] { emit progress->canceled(); }, Qt::QueuedConnection);
    for (int i = 0; i < 20; ++i) Frame_Pass(*form, counters);
    EXPECT_EQ(form->Combo_Object->count(), 4);
    EXPECT_EQ(form->Combo_Object->currentIndex(), 1);
    EXPECT_EQ(form->findChild<QProgressDialog*>("Import_Progress"), nullptr);
    EXPECT_EQ(Lines_In(dir.filePath("importer.log")), 1);  // next.obj was never started
    EXPECT_EQ(QDir(dir.filePath("cache")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
    EXPECT_TRUE(host.Shown_Messages.empty());
}

TEST_F(Opener_Test, DroppedLocalFilesOpen) {
    const QString path = Def_File("Dropped.def");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path), QUrl("https://example.org/remote.obj")});
    EXPECT_EQ(Dropped_Model_Files(&mime), QStringList{path});

    const QPoint inside(100, 100);
    QDragEnterEvent enter(inside, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(inside), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    EXPECT_EQ(form->Combo_Object->currentText(), "Dropped.def");

    QMimeData text;
    text.setText("not a file");
    QDragEnterEvent refused(inside, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    refused.ignore();
    QCoreApplication::sendEvent(form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

// ---- Reload on change -----------------------------------------------------------------------

class Reload_Test : public Opener_Test {
protected:
    // Box.def (the shipped Cube) on screen, turned by two arrow keys and with Depth moved.
    QString Open_Turned_Box() {
        const QString path = Def_File("Box.def");
        Copy_File(DUOMIRA_PROGRAM_DIR "/Textures/Sphere.png", dir.filePath("mine/Textures/Sphere.png"));
        Open_Model_Files(*form, {path});
        EXPECT_EQ(form->scene->Face_Count, 6);
        View_Key_Pressed(*form, Qt::Key_Right);
        View_Key_Pressed(*form, Qt::Key_Up);
        form->HScroll_Depth->setValue(80);
        return path;
    }
    // What a reload of the shipped `entry` turned by the same keys must show.
    std::unique_ptr<Scene> Turned(const char* entry) {
        auto expected = std::make_unique<Scene>(*form->scene);
        EXPECT_EQ(Try_Load_Model(*expected, DUOMIRA_PROGRAM_DIR, std::string(entry) + ".def",
                                 [](const std::string&) {}),
                  "");
        Turn_By_Drag(*expected, -View_Key_Step, 0);
        Turn_By_Drag(*expected, 0, View_Key_Step);
        return expected;
    }
    bool Same_Faces(const Scene& a, const Scene& b) {
        if (a.Face_Count != b.Face_Count) return false;
        for (int f = 1; f <= a.Face_Count; ++f)
            for (int k = 0; k < 4; ++k) {
                const Vector3 &p = a.Faces[f].Vertex[k], &q = b.Faces[f].Vertex[k];
                if (p.x != q.x || p.y != q.y || p.z != q.z) return false;
            }
        return true;
    }
    // The watch has looked at the file as it stands now and read it, whatever came of it.
    bool Read_As_It_Stands(const QString& path) {
        const Model_Watch* watch = form->Opener->Watch.get();
        return watch && !watch->Read.isEmpty() && watch->Read[0] == File_Stamp(path) &&
               !watch->Settle.isActive() && !watch->Run;
    }
    QByteArray Shipped(const char* entry) {
        QFile file(QString(DUOMIRA_PROGRAM_DIR "/Models/") + entry + ".def");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// A save, even one written in two steps a moment apart, is read once whole: the new model,
// turned as the old one was, with the sliders where they were, and no message.
TEST_F(Reload_Test, SavedFileIsShownWithTheSameView) {
    const QString path = Open_Turned_Box();
    const QByteArray sphere = Shipped("Sphere");
    ASSERT_TRUE(Write_File(path, sphere.left(sphere.size() / 2)));
    QElapsedTimer moment;
    moment.start();
    ASSERT_TRUE(Passes_Until([&] { return moment.elapsed() > Settle_Ms / 4; }));  // frames between the steps
    ASSERT_TRUE(Write_File(path, sphere));
    ASSERT_TRUE(Passes_Until([&] { return form->scene->Face_Count == 330; }));
    EXPECT_TRUE(Same_Faces(*form->scene, *Turned("Sphere")));
    EXPECT_EQ(form->HScroll_Depth->value(), 80);
    EXPECT_EQ(form->Combo_Object->currentIndex(), 4);
    EXPECT_TRUE(host.Shown_Messages.empty());
}

// A version that does not open keeps the model on screen and gets one message however often it
// is saved; once a good version has been shown, the next bad one is told again.
TEST_F(Reload_Test, BadSavesKeepTheModelWithOneMessage) {
    const QString path = Open_Turned_Box();
    const auto before = std::make_unique<Scene>(*form->scene);
    const std::string message = "Could not open " + path.toStdString() + " (" + Load_Error_Message + ")";
    ASSERT_TRUE(Write_File(path, "\"Cube.png\"\n6\n4\n1,1,1\n"));
    ASSERT_TRUE(Passes_Until([&] { return !host.Shown_Messages.empty(); }));
    ASSERT_TRUE(Write_File(path, "not a model at all\n"));
    ASSERT_TRUE(Passes_Until([&] { return Read_As_It_Stands(path); }));
    EXPECT_EQ(host.Messages(), std::vector<std::string>{message});
    EXPECT_TRUE(Same_Faces(*form->scene, *before));

    ASSERT_TRUE(Write_File(path, Shipped("Sphere")));
    ASSERT_TRUE(Passes_Until([&] { return form->scene->Face_Count == 330; }));
    ASSERT_TRUE(Write_File(path, "broken again\n"));
    ASSERT_TRUE(Passes_Until([&] { return host.Shown_Messages.size() == 2; }));
    EXPECT_TRUE(Same_Faces(*form->scene, *Turned("Sphere")));
}

// The files an import read are watched with the file: an edited material is imported again.
// A shipped entry chosen afterwards is never watched.
TEST_F(Reload_Test, EditedSideFileImportsAgainAndShippedEntriesAreNotWatched) {
    const QString path = Input("cube.obj", "sides cube.mtl\n");
    Input("cube.mtl", "stone\n");
    Open_Model_Files(*form, {path});
    ASSERT_TRUE(Passes_Until([&] { return form->Combo_Object->count() == 5; }));
    ASSERT_EQ(form->Opener->Watch->Files, (QStringList{path, dir.filePath("cube.mtl")}));
    Input("cube.mtl", "marble\n");
    ASSERT_TRUE(
        Passes_Until([&] { return Lines_In(dir.filePath("importer.log")) == 2 && Read_As_It_Stands(path); }));
    EXPECT_TRUE(host.Shown_Messages.empty());

    Choose(0);
    EXPECT_TRUE(form->Opener->Watch->File.isEmpty());
    EXPECT_TRUE(form->Opener->Watch->Watcher.files().isEmpty());
    EXPECT_TRUE(form->Opener->Watch->Watcher.directories().isEmpty());
}

// The line of what the import left out speaks of the version on screen: a save that mends the
// file takes the line away, one that breaks it again brings it back, and the window's height
// follows the line.
TEST_F(Reload_Test, ImportWarningsFollowTheReloadedVersion) {
    const QString path = Input("plank.obj", "warn\n");
    Open_Model_Files(*form, {path});
    ASSERT_TRUE(Passes_Until([&] { return form->Combo_Object->count() == 5; }));
    const QStatusBar* line = form->findChild<QStatusBar*>("Import_Warnings");
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->isVisible());
    const int plain_height = form->menuBar()->sizeHint().height() + form->centralWidget()->height();

    Input("plank.obj", "ok\n");
    ASSERT_TRUE(Passes_Until([&] { return Lines_In(dir.filePath("importer.log")) == 2 && Read_As_It_Stands(path); }));
    EXPECT_FALSE(line->isVisible());
    EXPECT_EQ(form->height(), plain_height);

    Input("plank.obj", "warn\n# broken again\n");
    ASSERT_TRUE(Passes_Until([&] { return Lines_In(dir.filePath("importer.log")) == 3 && Read_As_It_Stands(path); }));
    EXPECT_TRUE(line->isVisible());
    EXPECT_EQ(line->currentMessage(), "Note: texture wood.tga cannot be decoded");
    EXPECT_EQ(form->height(), plain_height + line->height());
    EXPECT_TRUE(host.Shown_Messages.empty());
}

// ---- Open Recent ------------------------------------------------------------------------------

TEST(Recent_Files, NewestFirstOnceEachAtMostTen) {
    QStringList ten;
    for (int i = 0; i < 10; ++i) ten.append(QStringLiteral("/m/%1.obj").arg(i));
    const struct {
        const char* Name;
        QStringList Before;
        QString Added;
        QStringList After;
    } cases[] = {
        {"first", {}, "/m/a.obj", {"/m/a.obj"}},
        {"on top", {"/m/a.obj"}, "/m/b.obj", {"/m/b.obj", "/m/a.obj"}},
        {"moved up, not twice", {"/m/b.obj", "/m/a.obj"}, "/m/a.obj", {"/m/a.obj", "/m/b.obj"}},
        {"the oldest drops out", ten, "/m/new.obj", QStringList{"/m/new.obj"} + ten.first(9)},
    };
    for (const auto& c : cases) EXPECT_EQ(With_Recent_File(c.Before, c.Added), c.After) << c.Name;
}

// Files opened go to the list, the latest first, and the folder of the last one is kept; the
// menu lists them; choosing one opens it, and one that is gone is removed with a message.
TEST_F(Opener_Test, OpenRecentListsOpenedFilesAndDropsOnesThatAreGone) {
    User_Settings().clear();
    const QString a = Def_File("A.def"), b = Def_File("B.def");
    Open_Model_Files(*form, {a, b});
    EXPECT_EQ(Recent_Files(), (QStringList{b, a}));
    EXPECT_EQ(Last_Opened_Folder(), dir.filePath("mine/Models"));
    EXPECT_EQ(User_Settings().value("recent/files").toStringList(), (QStringList{b, a}));

    QMenu* menu = form->Menu_Application_Recent;
    ASSERT_TRUE(menu->isEnabled());
    emit menu->aboutToShow();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), "&1 B.def");
    EXPECT_EQ(items[1]->toolTip(), a);
    items[1]->trigger();
    EXPECT_EQ(form->Combo_Object->currentText(), "A.def");
    EXPECT_EQ(Recent_Files(), (QStringList{a, b}));

    ASSERT_TRUE(QFile::remove(b));
    emit menu->aboutToShow();
    menu->actions()[1]->trigger();
    EXPECT_EQ(host.Messages(),
              std::vector<std::string>{"Could not open " + b.toStdString() +
                                       " (it is no longer there); it is removed from Open Recent."});
    EXPECT_EQ(Recent_Files(), QStringList{a});
    EXPECT_EQ(form->Combo_Object->currentText(), "A.def");
}

}  // namespace
