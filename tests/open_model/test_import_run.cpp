// The import runner and its cache, against fake_import.sh standing in for duomira-import: a miss
// runs the importer once and publishes the entry, a hit does not run it, the key follows the
// content, the options and the importer, and a failed, crashed or cancelled import leaves
// nothing in the cache.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <chrono>

#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include "open_model/open_model.h"
#include "open_model_test_support.h"
#include "support/test_files.h"

namespace {

QStringList Read_Lines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

class Import_Runner : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(dir.isValid());
        qputenv("FAKE_IMPORT_LOG", Log().toUtf8());
        qputenv("FAKE_IMPORT_CUBE", DUOMIRA_PROGRAM_DIR);
    }

    QString Log() const { return dir.filePath("importer.log"); }
    QString Cache() const { return dir.filePath("cache"); }
    QString Input(const QString& name, const QByteArray& content) const {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(Write_File(path, content));
        return path;
    }
    Import_Request Request(const QString& input, QStringList options = {}) const {
        return {input, QStringLiteral(FAKE_IMPORTER), Cache(), std::move(options)};
    }
    // Whatever the cache folder holds besides the hash memo: entries and staging folders alike.
    QStringList Cache_Contents() const {
        QStringList contents = QDir(Cache()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        contents.removeOne(QFileInfo(Hash_Memo_Path(Cache())).fileName());
        return contents;
    }

    QTemporaryDir dir;
};

TEST_F(Import_Runner, MissImportsOnceThenHitsWithoutTheImporter) {
    const QString input = Input("cube.obj", "ok\n");
    const Import_Result first = Import_Model_Now(Request(input));
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    EXPECT_FALSE(first.From_Cache);
    EXPECT_EQ(first.Location.File_Name, "Model.def");
    const QString entry = QString::fromStdString(first.Location.Root);
    EXPECT_EQ(QFileInfo(entry).path(), Cache());
    EXPECT_TRUE(QFileInfo(entry + "/Models/Model.def").isFile());
    EXPECT_TRUE(QFileInfo(entry + "/Textures/Model.png").isFile());
    EXPECT_EQ(Cache_Contents(), QStringList{QFileInfo(entry).fileName()});  // no staging folder left

    // The importer got an argument list: where to list what else it read (inside the staging
    // folder), the fixed name, the absolute input, the staging folder.
    const QStringList calls = Read_Lines(Log());
    ASSERT_EQ(calls.size(), 1);
    const QRegularExpression arguments("^--sources (" + QRegularExpression::escape(Cache()) +
                                       "/\\.staging-[^/ ]+)/\\.sources --name Model " +
                                       QRegularExpression::escape(input) + " \\1$");
    EXPECT_TRUE(arguments.match(calls[0]).hasMatch()) << calls[0].toStdString();

    const Import_Result again = Import_Model_Now(Request(input));
    ASSERT_EQ(again.Result, Import_Result::Outcome::Opened);
    EXPECT_TRUE(again.From_Cache);
    EXPECT_EQ(again.Location.Root, first.Location.Root);
    EXPECT_EQ(Read_Lines(Log()).size(), 1);
}

// The importer's warnings come with the result, from the cache as from the import itself, and
// reach the progress window in words along with its stages.
TEST_F(Import_Runner, WarningsAreKeptWithTheEntry) {
    const QString input = Input("plank.obj", "warn\n");
    QStringList progress;
    Import_Result first;
    bool done = false;
    Import_Run run(Request(input), [&](const Import_Result& r) { first = r, done = true; },
                   [&](const QString& line) { progress.append(Importer_Line_Words(line)); });
    run.Start();
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    EXPECT_EQ(first.Warnings, QStringList{"texture wood.tga cannot be decoded"});
    EXPECT_EQ(progress, (QStringList{"Reading the file and every file it names...",
                                     "Note: texture wood.tga cannot be decoded"}));
    const Import_Result again = Import_Model_Now(Request(input));
    EXPECT_TRUE(again.From_Cache);
    EXPECT_EQ(again.Warnings, first.Warnings);
    EXPECT_TRUE(Import_Model_Now(Request(Input("clean.obj", "ok\n"))).Warnings.isEmpty());
}

TEST(Importer_Line_Words, StagesAndWarningsInWords) {
    const struct {
        const char* Line;
        const char* Words;
    } cases[] = {
        {"duomira-import: simplifying...", "Simplifying the model to at most 330 four-cornered faces..."},
        {"duomira-import: writing...", "Writing the model and its texture..."},
        {"duomira-import: warning: texture a.png not found", "Note: texture a.png not found"},
        {"duomira-import: could not read x (no triangles)", ""},  // the failure has its own message
        {"some reader chatter", ""},
        {"duomira-import: unheard-of stage...", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Importer_Line_Words(c.Line), QString(c.Words)) << c.Line;
}

TEST_F(Import_Runner, ChangedContentOrOptionsImportAgain) {
    const QString input = Input("model.stl", "ok\n");
    const std::string first = Import_Model_Now(Request(input)).Location.Root;
    ASSERT_TRUE(Write_File(input, "ok, edited\n"));
    const std::string edited = Import_Model_Now(Request(input)).Location.Root;
    const std::string with_options = Import_Model_Now(Request(input, {"--faces", "100"})).Location.Root;
    EXPECT_NE(edited, first);
    EXPECT_NE(with_options, edited);
    EXPECT_EQ(Read_Lines(Log()).size(), 3);
    EXPECT_TRUE(Read_Lines(Log())[2].startsWith("--faces 100 --sources "));
    // The same content under another name is the same import.
    const Import_Result copy = Import_Model_Now(Request(Input("other-name.obj", "ok, edited\n")));
    EXPECT_TRUE(copy.From_Cache);
    EXPECT_EQ(copy.Location.Root, edited);
}

// An entry that has lost a file since it was published (to a cache cleaner, say) is imported
// again and replaced, instead of failing every later open of that file.
TEST_F(Import_Runner, DamagedEntryIsImportedAgain) {
    const QString input = Input("cube.obj", "ok\n");
    const Import_Result first = Import_Model_Now(Request(input));
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    const QString entry = QString::fromStdString(first.Location.Root);
    ASSERT_TRUE(QFile::remove(entry + "/Textures/Model.png"));

    const Import_Result again = Import_Model_Now(Request(input));
    ASSERT_EQ(again.Result, Import_Result::Outcome::Opened) << again.Reason.toStdString();
    EXPECT_FALSE(again.From_Cache);
    EXPECT_EQ(again.Location.Root, first.Location.Root);
    EXPECT_TRUE(QFileInfo(entry + "/Models/Model.def").isFile());
    EXPECT_TRUE(QFileInfo(entry + "/Textures/Model.png").isFile());
    EXPECT_EQ(Cache_Contents(), QStringList{QFileInfo(entry).fileName()});
}

// An import that read other files is found again only while each of them holds what it held:
// an edited or deleted side file is a new import, and the earlier entries stay as they were, so
// putting the files back finds the first import again.
TEST_F(Import_Runner, SideFilesDecideTheEntry) {
    const QString input = Input("cube.obj", "sides cube.mtl tex.png\n");
    Input("cube.mtl", "stone\n");
    Input("tex.png", "painted\n");
    const auto open = [&] { return Import_Model_Now(Request(input)); };
    const Import_Result first = open();
    ASSERT_EQ(first.Result, Import_Result::Outcome::Opened) << first.Reason.toStdString();
    EXPECT_FALSE(first.From_Cache);
    const Import_Result again = open();
    EXPECT_TRUE(again.From_Cache);
    EXPECT_EQ(again.Location.Root, first.Location.Root);
    EXPECT_EQ(Read_Lines(Log()).size(), 1);
    // The entry lies under its own key, and a manifest under the input's names the side files.
    const QString entry = QFileInfo(QString::fromStdString(first.Location.Root)).fileName();
    const QStringList contents = Cache_Contents();
    ASSERT_EQ(contents.size(), 2) << contents.join(' ').toStdString();
    EXPECT_TRUE(contents.contains(entry));
    const QString manifest = contents[contents[0] == entry ? 1 : 0];
    EXPECT_TRUE(manifest.endsWith(".sources"));
    EXPECT_EQ(Read_Lines(Cache() + "/" + manifest), (QStringList{"cube.mtl", "tex.png"}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(first.Location.Root) + "/.sources"));

    struct Step {
        const char* Name;
        std::function<void()> Change;
        bool Imports;
    };
    const Step steps[] = {
        {"material edited", [&] { Input("cube.mtl", "marble\n"); }, true},
        {"texture deleted", [&] { QFile::remove(dir.filePath("tex.png")); }, true},
        {"unchanged", [] {}, false},
        {"both put back", [&] { Input("cube.mtl", "stone\n"), Input("tex.png", "painted\n"); }, false},
    };
    std::set<std::string> roots{first.Location.Root};
    qsizetype calls = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Change();
        const Import_Result r = open();
        ASSERT_EQ(r.Result, Import_Result::Outcome::Opened) << r.Reason.toStdString();
        EXPECT_EQ(r.From_Cache, !step.Imports);
        calls += step.Imports ? 1 : 0;
        EXPECT_EQ(Read_Lines(Log()).size(), calls);
        if (step.Imports) {
            EXPECT_TRUE(roots.insert(r.Location.Root).second) << "an entry served twice";
        }
    }
    EXPECT_EQ(open().Location.Root, first.Location.Root);
}

// A run that may not publish reads the cache but never writes it: a miss imports into a private
// folder that goes with the result, and both a miss and a hit name the side files read.
TEST_F(Import_Runner, UnpublishedRunOnlyReadsTheCache) {
    const QString input = Input("cube.obj", "sides cube.mtl\n");
    Input("cube.mtl", "stone\n");
    Import_Request request = Request(input);
    request.Publish = false;
    const QStringList sides{dir.filePath("cube.mtl")};
    QString private_root;
    {
        const Import_Result miss = Import_Model_Now(request);
        ASSERT_EQ(miss.Result, Import_Result::Outcome::Opened) << miss.Reason.toStdString();
        EXPECT_FALSE(miss.From_Cache);
        EXPECT_EQ(miss.Side_Files, sides);
        private_root = QString::fromStdString(miss.Location.Root);
        EXPECT_TRUE(QFileInfo(private_root + "/Models/Model.def").isFile());
        EXPECT_FALSE(QFileInfo::exists(Cache())) << "the cache folder was made";
    }
    EXPECT_FALSE(QFileInfo::exists(private_root)) << "the private import outlived its result";

    const Import_Result published = Import_Model_Now(Request(input));
    ASSERT_EQ(published.Result, Import_Result::Outcome::Opened);
    EXPECT_EQ(published.Side_Files, sides);
    const QStringList cached = Cache_Contents();
    const Import_Result hit = Import_Model_Now(request);
    EXPECT_TRUE(hit.From_Cache);
    EXPECT_EQ(hit.Location.Root, published.Location.Root);
    EXPECT_EQ(hit.Side_Files, sides);
    EXPECT_EQ(Cache_Contents(), cached);
    EXPECT_EQ(Read_Lines(Log()).size(), 2);
}

// Byte-identical models in two folders with their own materials are two imports, each found
// again afterwards.
TEST_F(Import_Runner, SameModelBesideOtherSideFilesIsAnotherEntry) {
    std::string roots[2];
    for (int round = 0; round < 2; ++round)
        for (const QString folder : {"a", "b"}) {
            ASSERT_TRUE(QDir(dir.path()).mkpath(folder));
            const QString input = Input(folder + "/model.obj", "sides model.mtl\n");
            if (round == 0) Input(folder + "/model.mtl", folder.toUtf8());
            const Import_Result r = Import_Model_Now(Request(input));
            ASSERT_EQ(r.Result, Import_Result::Outcome::Opened) << r.Reason.toStdString();
            EXPECT_EQ(r.From_Cache, round == 1);
            std::string& root = roots[folder == "b"];
            if (round == 0) root = r.Location.Root;
            EXPECT_EQ(r.Location.Root, root);
        }
    EXPECT_NE(roots[0], roots[1]);
    EXPECT_EQ(Read_Lines(Log()).size(), 2);
}

// What an import killed with the viewer leaves behind goes once it is a day old.
TEST_F(Import_Runner, MissRemovesStagingFoldersADayOld) {
    for (const char* name : {".staging-old", ".staging-recent"})
        ASSERT_TRUE(QDir().mkpath(Cache() + "/" + name));
    namespace fs = std::filesystem;
    const fs::path old = (Cache() + "/.staging-old").toStdString();
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(25));
    ASSERT_EQ(Import_Model_Now(Request(Input("a.obj", "ok\n"))).Result, Import_Result::Outcome::Opened);
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(QFileInfo::exists(Cache() + "/.staging-recent"));
}

// A file's hash is kept for the next open only while the file stays as it was: rewritten in
// place with the same size, a settled file is hashed and imported again.
TEST_F(Import_Runner, KeptHashFollowsARewriteInPlace) {
    // Only a file unchanged for a second or more has its hash kept.
    const auto settle = [] {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 2100) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    };
    const QString input = Input("kept.obj", "ok1\n");
    settle();
    const std::string first = Import_Model_Now(Request(input)).Location.Root;
    QFile file(input);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));  // same inode, same size
    file.write("ok2\n");
    file.close();
    settle();
    const Import_Result again = Import_Model_Now(Request(input));
    EXPECT_FALSE(again.From_Cache);
    EXPECT_NE(again.Location.Root, first);
    EXPECT_EQ(Read_Lines(Log()).size(), 2);
}

TEST(Import_Key, FollowsEachPartAndNothingElse) {
    const QByteArray content = "c0", importer = "i0";
    const QString key = Import_Key(content, {"--up", "z"}, importer);
    EXPECT_EQ(key, Import_Key(content, {"--up", "z"}, importer));
    EXPECT_EQ(key.size(), 64);
    EXPECT_NE(key, Import_Key("c1", {"--up", "z"}, importer));
    EXPECT_NE(key, Import_Key(content, {"--up", "y"}, importer));
    EXPECT_NE(key, Import_Key(content, {}, importer));
    EXPECT_NE(key, Import_Key(content, {"--up", "z"}, "i1"));
    // Parts are delimited: moving text from one option to the next changes the key.
    EXPECT_NE(Import_Key(content, {"ab", "c"}, importer), Import_Key(content, {"a", "bc"}, importer));
}

TEST_F(Import_Runner, FailureLeavesNothingInTheCache) {
    struct Case {
        const char* Name;
        QByteArray Content;
        QString Reason;
    };
    const Case cases[] = {
        {"importer's message", "fail\n", "no triangles"},
        {"importer crashes", "crash\n", "the importer failed"},
        {"importer writes nothing", "empty\n", "the importer wrote no model"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Import_Result r = Import_Model_Now(Request(Input(QString("%1.obj").arg(c.Name), c.Content)));
        EXPECT_EQ(r.Result, Import_Result::Outcome::Failed);
        EXPECT_EQ(r.Reason, c.Reason);
        EXPECT_EQ(Cache_Contents(), QStringList{});
    }
}

// The key is made of the bytes hashed, but the importer reads the file again: a file replaced or
// rewritten in between would leave the new file's model under the old file's key for good. The
// open fails instead, and the next one imports the file as it now is.
TEST_F(Import_Runner, FileChangedDuringTheImportIsNotCached) {
    for (const char* mode : {"replace", "rewrite"}) {
        SCOPED_TRACE(mode);
        const QString input = Input(QString("%1.obj").arg(mode), QByteArray(mode) + "\n");
        const Import_Result r = Import_Model_Now(Request(input));
        EXPECT_EQ(r.Result, Import_Result::Outcome::Failed);
        EXPECT_EQ(r.Reason, "the file changed while it was imported");
        EXPECT_EQ(Cache_Contents(), QStringList{});
        const Import_Result again = Import_Model_Now(Request(input));
        EXPECT_EQ(again.Result, Import_Result::Outcome::Opened);
        EXPECT_FALSE(again.From_Cache);
        QDir(Cache()).removeRecursively();
    }
}

TEST_F(Import_Runner, UnreadableInputOrImporterIsAReason) {
    Import_Result r = Import_Model_Now(Request(dir.filePath("missing.obj")));
    EXPECT_EQ(r.Result, Import_Result::Outcome::Failed);
    EXPECT_EQ(r.Reason, "no such file or directory");
    r = Import_Model_Now(Request(dir.path()));
    EXPECT_EQ(r.Reason, "it is a folder");
    const QString pipe = dir.filePath("pipe.obj");
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    r = Import_Model_Now(Request(pipe));
    EXPECT_EQ(r.Reason, "it is not a regular file");
    Import_Request no_importer = Request(Input("a.obj", "ok\n"));
    no_importer.Importer = dir.filePath("no-importer");
    r = Import_Model_Now(no_importer);
    EXPECT_EQ(r.Result, Import_Result::Outcome::Failed);
    EXPECT_EQ(r.Reason, "cannot run the importer " + no_importer.Importer);
    EXPECT_EQ(Read_Lines(Log()).size(), 0);
}

bool Wait_For(const std::function<bool()>& condition, int limit_ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

TEST_F(Import_Runner, CancelKillsTheImporterAndLeavesNothing) {
    const QString input = Input("slow.obj", "hang\n");
    bool done_called = false;
    Import_Run run(Request(input), [&](const Import_Result&) { done_called = true; });
    run.Start();
    ASSERT_TRUE(Wait_For([&] { return QFileInfo::exists(input + ".pid"); }));
    QFile pid_file(input + ".pid");
    ASSERT_TRUE(pid_file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_file.readAll().trimmed().toInt();
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(Cache_Contents().isEmpty());  // the staging folder exists while it runs
    const QString working_folder = Read_Lines(input + ".tmp-folder").value(0);
    ASSERT_TRUE(QFileInfo(working_folder).isDir());

    run.Cancel();
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(Wait_For([&] { return ::kill(pid, 0) != 0; })) << "the importer is still running";
    EXPECT_EQ(Cache_Contents(), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(working_folder)) << "the importer's working folder was left behind";
    // The importer's own helper, which would write a moment later, went with it.
    QElapsedTimer later;
    later.start();
    while (later.elapsed() < 800) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Cache_Contents(), QStringList{});
    QCoreApplication::processEvents();
    EXPECT_FALSE(done_called);
}

// A cancel that comes before the run's first turn on the event loop stops it there, whatever
// that turn was to do: hash the first slice, look up a hash kept from an earlier open, or report
// a refusal. Nothing runs, nothing is written, done never fires, a second Cancel changes
// nothing, and the same run started again reports once.
TEST_F(Import_Runner, CancelBeforeTheFirstTurnRunsNothing) {
    struct Case {
        const char* Name;
        std::function<QString()> Input;
        Import_Result::Outcome Restarted;
    };
    const Case cases[] = {
        {"hash not yet known", [&] { return Input("fresh.obj", "ok\n"); }, Import_Result::Outcome::Opened},
        {"hash remembered",
         [&] {
             const QString input = Input("kept.obj", "ok\n");
             // Only a file unchanged for a second or more has its hash kept.
             QElapsedTimer waited;
             waited.start();
             while (waited.elapsed() < 2100) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
             EXPECT_EQ(Import_Model_Now(Request(input)).Result, Import_Result::Outcome::Opened);
             EXPECT_TRUE(QDir(Cache()).removeRecursively());
             EXPECT_TRUE(QFile::remove(Log()));
             return input;
         },
         Import_Result::Outcome::Opened},
        {"input refused", [&] { return dir.path(); }, Import_Result::Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int done_calls = 0;
        Import_Result last;
        Import_Run run(Request(c.Input()), [&](const Import_Result& r) {
            ++done_calls;
            last = r;
        });
        run.Start();
        run.Cancel();
        EXPECT_FALSE(run.Running());
        run.Cancel();
        EXPECT_FALSE(run.Running());
        QElapsedTimer later;
        later.start();
        while (later.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_TRUE(Read_Lines(Log()).isEmpty())
            << "the importer ran: " << Read_Lines(Log()).join(' ').toStdString();
        EXPECT_TRUE(Cache_Contents().isEmpty()) << Cache_Contents().join(' ').toStdString();
        EXPECT_EQ(done_calls, 0);

        run.Start();
        EXPECT_TRUE(Wait_For([&] { return done_calls > 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(done_calls, 1);
        EXPECT_EQ(last.Result, c.Restarted) << last.Reason.toStdString();
        EXPECT_TRUE(QDir(Cache()).removeRecursively());
        QFile::remove(Log());
    }
}

TEST(Importer_Failure_Reason, TakesTheReasonFromTheLastLine) {
    struct Case {
        QByteArray Standard_Error;
        QString Reason;
    };
    const QString input = "/m/a (1).obj";
    const Case cases[] = {
        {"duomira-import: could not read /m/a (1).obj (corrupt file)\n", "corrupt file"},
        {"reading 50%\nduomira-import: could not read /m/a (1).obj (the reader failed)\n",
         "the reader failed"},
        {"duomira-import: --faces must be 1..330\n", "--faces must be 1..330"},
        {"Segmentation fault\n", "Segmentation fault"},
        {"", "the importer failed"},
    };
    for (const Case& c : cases) EXPECT_EQ(Importer_Failure_Reason(input, c.Standard_Error), c.Reason);
}

}  // namespace

namespace {

TEST(Model_Formats, ListedByTheImporterMakeTheDialogFilter) {
    App();
    const QList<Model_Format> formats = Importable_Formats(QStringLiteral(FAKE_IMPORTER));
    ASSERT_EQ(formats.size(), 3);
    EXPECT_EQ(formats[1].Extension, "stl");
    EXPECT_EQ(formats[1].Description, "Stereolithography ascii or binary");  // no ';' to split the filter
    EXPECT_EQ(formats[2].Description, "GLB");
    EXPECT_EQ(Model_Files_Filter(formats),
              "All models (*.def *.DEF *.dmesh *.DMESH *.obj *.OBJ *.stl *.STL *.glb *.GLB);;"
              "Model definition files (*.def *.DEF);;Mesh files (*.dmesh *.DMESH);;Wavefront Object (*.obj *.OBJ);;"
              "Stereolithography ascii or binary (*.stl *.STL);;GLB (*.glb *.GLB);;All files (*)");
    EXPECT_TRUE(Importable_Formats("/nonexistent/duomira-import").isEmpty());
}

}  // namespace
