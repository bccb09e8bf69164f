#include "model_watch.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <QSet>

#include "app/entry_levels.h"
#include "app/import_warnings.h"
#include "app/main_window.h"
#include "app/model_opener.h"
#include "app/trial_load.h"
#include "app/up_axis_menu.h"
#include "model/host.h"

namespace {

Model_Watch& Watch_Of(DuomiraForm& form) {
    return *form.Opener->Watch;
}

QList<QByteArray> Stamps(const QStringList& files) {
    QList<QByteArray> stamps;
    for (const QString& file : files) stamps.append(File_Stamp(file));
    return stamps;
}

// The files that exist and the folders of all of them: an editor that saves by writing a new
// file and renaming it over the old one takes the old one out of the watch, and a side file that
// was looked for but missing can appear; either shows up as a change of its folder.
void Watch_Paths(Model_Watch& watch) {
    QSet<QString> paths;
    for (const QString& file : watch.Files) {
        const QFileInfo info(file);
        if (info.exists()) paths.insert(info.absoluteFilePath());
        if (info.dir().exists()) paths.insert(info.absolutePath());
    }
    const QStringList watched = watch.Watcher.files() + watch.Watcher.directories();
    for (const QString& path : watched)
        if (!paths.contains(path)) watch.Watcher.removePath(path);
    for (const QString& path : paths)
        if (!watched.contains(path)) watch.Watcher.addPath(path);
}

void Report_Once(DuomiraForm& form, const QString& reason) {
    Model_Watch& watch = Watch_Of(form);
    if (watch.Failure_Shown) return;
    watch.Failure_Shown = true;  // first: the message box runs events, and a save may come meanwhile
    Show_Message(Open_Failure_Message(watch.File, reason).toStdString());
}

// The new version on screen, turned as the old one was, with its own import's warnings. The files
// read are the ones to watch from now on; those watched before keep the stamp they had when this
// reload began, so that a save during it is seen as a change.
// False when the new version could not be shown (and that was reported).
bool Show_Reloaded(DuomiraForm& form, const Model_Location& location, QStringList side_files,
                   const QStringList& warnings = {}) {
    Model_Watch& watch = Watch_Of(form);
    const Trial_Load load = Load_Opened_Model(form, location, true);
    if (!load.Error.empty()) {
        Report_Once(form, QString::fromStdString(load.Error));
        return false;
    }
    User_Model_Shown(form, location);
    Show_Import_Warnings(form, warnings);  // the new version's, not the old one's
    if (!load.Texture_File.isEmpty() && (Is_Definition_File(watch.File) || Is_Mesh_File(watch.File)))
        side_files.append(load.Texture_File);
    const QStringList files = QStringList{watch.File} + side_files;
    QList<QByteArray> read = Stamps(files);
    for (qsizetype i = 0; i < files.size(); ++i)
        if (const qsizetype before = watch.Files.indexOf(files[i]); before >= 0) read[i] = watch.Read[before];
    watch.Files = files;
    watch.Read = read;
    watch.Failure_Shown = false;
    Watch_Paths(watch);
    return true;
}

void Reload(DuomiraForm& form) {
    Model_Watch& watch = Watch_Of(form);
    if (Is_Definition_File(watch.File)) {
        Show_Reloaded(form, Definition_Location(watch.File, The_Host().Program_Dir), {});
        return;
    }
    if (Is_Mesh_File(watch.File)) {
        Show_Reloaded(form, Mesh_Location(watch.File), {});
        return;
    }
    watch.Run = std::make_unique<Import_Run>(
        Import_Request{watch.File, form.Opener->Importer, form.Opener->Cache_Dir,
                       Up_Axis_Options(form, watch.File)},  // every triangle, as the opener imports it
        [&form](const Import_Result& result) {
            // Called from the run's own signal: it goes once that has returned.
            Import_Run* finished = Watch_Of(form).Run.release();
            QTimer::singleShot(0, [finished] { delete finished; });
            if (result.Result == Import_Result::Outcome::Opened) {
                // The new version's entry may be one the snapshot tool made, without levels.
                if (Show_Reloaded(form, result.Location, result.Side_Files, result.Warnings))
                    Follow_Entry_Levels(form, result);
            } else
                Report_Once(form, result.Reason);
        });
    watch.Run->Start();
}

// A change is read only once the files stand as they stood at the last change seen, Settle_Ms
// before: a file written in several steps is read when it is whole.
void Check_Files(DuomiraForm& form) {
    Model_Watch& watch = Watch_Of(form);
    if (watch.File.isEmpty()) return;
    Watch_Paths(watch);
    // An import under way (this watch's or a file the user is opening) first: look again later.
    if ((watch.Run && watch.Run->Running()) || form.Opener->Run) return watch.Settle.start(Settle_Ms);
    const QList<QByteArray> now = Stamps(watch.Files);
    if (now == watch.Read) return watch.Pending.clear();  // a folder's other files changed, not ours
    if (now != watch.Pending) {
        watch.Pending = now;
        return watch.Settle.start(Settle_Ms);
    }
    watch.Pending.clear();
    watch.Read = now;  // this version is read once, whether it opens or not
    Reload(form);
}

void Connect_Watch(DuomiraForm& form) {
    Model_Watch& watch = Watch_Of(form);
    watch.Settle.setSingleShot(true);
    const auto changed = [&form] {
        Model_Watch& w = Watch_Of(form);
        w.Pending = Stamps(w.Files);
        w.Settle.start(Settle_Ms);
    };
    QObject::connect(&watch.Watcher, &QFileSystemWatcher::fileChanged, &form, changed);
    QObject::connect(&watch.Watcher, &QFileSystemWatcher::directoryChanged, &form, changed);
    QObject::connect(&watch.Settle, &QTimer::timeout, &form, [&form] { Check_Files(form); });
}

}  // namespace

QByteArray File_Stamp(const QString& path) {
    struct stat s {};
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) return QByteArrayLiteral("missing");
    return QByteArray::number(quint64(s.st_dev)) + ' ' + QByteArray::number(quint64(s.st_ino)) + ' ' +
           QByteArray::number(qint64(s.st_size)) + ' ' + QByteArray::number(qint64(s.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(s.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qint64(s.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(s.st_ctim.tv_nsec));
}

void Watch_Opened_Model(DuomiraForm& form, const QString& path, const QStringList& side_files) {
    if (!form.Opener->Watch) {
        form.Opener->Watch = std::make_unique<Model_Watch>();
        Connect_Watch(form);
    }
    Stop_Watching(form);
    Model_Watch& watch = Watch_Of(form);
    watch.File = path;
    watch.Files = QStringList{path} + side_files;
    watch.Read = Stamps(watch.Files);
    Watch_Paths(watch);
}

void Stop_Watching(DuomiraForm& form) {
    if (!form.Opener->Watch) return;
    Model_Watch& watch = Watch_Of(form);
    watch.Run.reset();
    watch.Settle.stop();
    watch.File.clear();
    watch.Files.clear();
    watch.Read.clear();
    watch.Pending.clear();
    watch.Failure_Shown = false;
    Watch_Paths(watch);
}
