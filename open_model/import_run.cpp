// The import of one file: its content hash, the cache lookup and, on a miss, duomira-import as a
// child process writing into a staging folder that is renamed into place only when it succeeded.
// A half-finished import therefore never sits where a cache hit is looked for.
//
// An import that read other files besides the input (an OBJ's .mtl, a glTF's .bin, the images)
// is kept under a second key made from the first and those files' content, and a manifest named
// by the first key lists them: a lookup hashes the listed files beside the input and tries the
// second key, so an edited, added or deleted side file is a miss. Nothing published is changed.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>
#include <utility>

#include "open_model.h"

namespace {

constexpr qint64 Slice_Bytes = 1 << 20;           // read per step of the hash
constexpr qint64 Slice_Budget_Ms = 8;             // hashing per event-loop turn, so frames keep coming
constexpr qsizetype Kept_Error_Bytes = 64 << 10;  // the tail of the importer's stderr we keep

QString Entry_Folder(const Import_Request& request, const QString& key) {
    return request.Cache_Dir + '/' + key;
}

// The side files an import of the input with this first key read, one line each as the importer
// wrote them; beside the entries, named by the key.
QString Manifest_Path(const Import_Request& request, const QString& key) {
    return request.Cache_Dir + '/' + key + ".sources";
}

// Where the importer lists the other files it read, inside the staging folder; taken out of it
// before the folder becomes the entry.
QString Sources_Path(const QString& staging) {
    return staging + "/.sources";
}

// The non-empty lines of a list file; false when it cannot be read.
bool Read_List(const QString& path, QList<QByteArray>& lines) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    lines.clear();
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty()) lines.append(line);
    return true;
}

QByteArray List_Text(const QList<QByteArray>& lines) {
    return lines.join('\n') + '\n';
}

// A listed side file's path: relative lines are taken from the input's folder. The lines carry
// '%' escapes for bytes a line could not hold, and the bytes are the file system's own.
QString Side_Path(const QString& input, const QByteArray& listed) {
    const QString name = QFile::decodeName(QByteArray::fromPercentEncoding(listed));
    return name.startsWith('/') ? name : QFileInfo(input).absolutePath() + '/' + name;
}

// The model file an entry holds: the mesh when there is one, else the model definition file.
QString Entry_Model(const QString& folder) {
    const QString name = QString::fromLatin1(Imported_Name);
    const QString mesh = folder + "/Models/" + name + ".dmesh";
    return QFileInfo(mesh).isFile() ? mesh : folder + "/Models/" + name + ".def";
}

bool Entry_Complete(const QString& folder) {
    const QString name = QString::fromLatin1(Imported_Name);
    return QFileInfo(Entry_Model(folder)).isFile() && QFileInfo(folder + "/Textures/" + name + ".png").isFile();
}

// An entry that lost a file after it was published (to a cache cleaner, say) would stand in the
// way of the rename that replaces it, and the file would fail to open from then on. Only a real
// folder is removed: never what a link points to.
void Remove_Damaged_Entry(const QString& entry) {
    const QFileInfo info(entry);
    if (info.isDir() && !info.isSymLink() && !Entry_Complete(entry)) QDir(entry).removeRecursively();
}

// Staging folders of imports that never finished (the viewer was killed during one) go once
// they are a day old; the folder of an import under way is always younger than that.
void Remove_Stale_Staging(const QString& cache_dir) {
    const QDateTime limit = QDateTime::currentDateTime().addDays(-1);
    const QFileInfoList staging = QDir(cache_dir).entryInfoList(
        {".staging-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& folder : staging)
        if (folder.lastModified() < limit) QDir(folder.filePath()).removeRecursively();
}

// Which file a path names and how it stood (device, inode, size, change times in ns), or empty
// when it cannot be stated.
QByteArray File_Stamp(const QString& path, struct stat& s) {
    if (::stat(QFile::encodeName(path).constData(), &s) != 0) return {};
    return QByteArray::number(quint64(s.st_dev)) + ' ' + QByteArray::number(quint64(s.st_ino)) + ' ' +
           QByteArray::number(qint64(s.st_size)) + ' ' + QByteArray::number(qint64(s.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(s.st_mtim.tv_nsec)) + ' ' +
           QByteArray::number(qint64(s.st_ctim.tv_sec)) + '.' + QByteArray::number(qint64(s.st_ctim.tv_nsec));
}

QByteArray File_Stamp(const QString& path) {
    struct stat s {};
    return File_Stamp(path, s);
}

}  // namespace

// File times come from a coarse clock, so a file written twice within one tick, same size,
// would carry the same stamp; a wait of two seconds rules that out.
QByteArray Settled_Stamp(const QString& path) {
    struct stat s {};
    const QByteArray stamp = File_Stamp(path, s);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    if (stamp.isEmpty() || now.tv_sec - s.st_mtim.tv_sec < 2 || now.tv_sec - s.st_ctim.tv_sec < 2) return {};
    return stamp;
}

namespace {

// The SHA-256s this process has worked out, by path, each with the stamp the file had then:
// opening a file again, or the same importer for the next file, takes no second pass over it.
QHash<QString, std::pair<QByteArray, QByteArray>>& Known_Sha256() {
    static QHash<QString, std::pair<QByteArray, QByteArray>> known;
    return known;
}

QByteArray Remembered_Sha256(const QString& path, const QByteArray& stamp) {
    const auto it = Known_Sha256().constFind(path);
    return !stamp.isEmpty() && it != Known_Sha256().cend() && it->first == stamp ? it->second : QByteArray();
}

void Remember_Sha256(const QString& path, const QByteArray& stamp, const QByteArray& sha256) {
    if (!stamp.isEmpty() && !sha256.isEmpty()) Known_Sha256().insert(path, {stamp, sha256});
}

// A file's hash as this process or, failing that, an earlier run's memo has it for this stamp;
// empty when it must be worked out.
QByteArray Hash_On_Record(const Import_Request& request, const QString& path, const QByteArray& stamp) {
    QByteArray sha256 = Remembered_Sha256(path, stamp);
    if (sha256.isEmpty() && !stamp.isEmpty()) {
        sha256 = Memo_Sha256(request.Cache_Dir, path, stamp);
        Remember_Sha256(path, stamp, sha256);
    }
    return sha256;
}

// Remembers a hash just worked out, and lists it for the memo when its stamp is settled.
void Keep_Sha256(const QString& path, const QByteArray& stamp, const QByteArray& sha256,
                 QList<Memo_Entry>& for_memo) {
    Remember_Sha256(path, stamp, sha256);
    if (!stamp.isEmpty() && !sha256.isEmpty()) for_memo.append({path, stamp, sha256});
}

QByteArray Importer_Sha256(const Import_Request& request, QList<Memo_Entry>& for_memo) {
    const QFileInfo file(request.Importer);
    if (!file.isFile() || !file.isExecutable()) return {};
    const QString path = file.absoluteFilePath();
    const QByteArray stamp = Settled_Stamp(path);
    QByteArray sha256 = Hash_On_Record(request, path, stamp);
    if (sha256.isEmpty()) {
        sha256 = File_Sha256(path);
        Keep_Sha256(path, stamp, sha256, for_memo);
    }
    return sha256;
}

// Why the input cannot be imported, in a few words, or empty when it is open for reading. A pipe
// or a device could not be read twice (once for the key, once by the importer), or never ends.
QString Refusal(const QFileInfo& input, QFile& file) {
    if (input.isDir()) return QStringLiteral("it is a folder");
    if (input.exists() && !input.isFile()) return QStringLiteral("it is not a regular file");
    if (!file.open(QIODevice::ReadOnly)) return file.errorString().toLower();
    return {};
}

// The listed side files as paths, for the result.
QStringList Side_Paths(const QString& input, const QList<QByteArray>& listed) {
    QStringList paths;
    for (const QByteArray& line : listed) paths.append(Side_Path(input, line));
    return paths;
}

// The importer's warnings are kept in the entry beside the model, a line each.
QString Warnings_Path(const QString& folder) {
    return folder + "/warnings.txt";
}

QStringList Read_Warnings(const QString& folder) {
    QFile file(Warnings_Path(folder));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.read(Kept_Error_Bytes)).split('\n', Qt::SkipEmptyParts);
}

// False only when the warnings could not be written whole: the entry would then say less than
// the import did.
bool Write_Warnings(const QString& folder, const QByteArray& standard_error) {
    QStringList warnings;
    for (const QString& line : QString::fromUtf8(standard_error).split('\n'))
        if (const QString w = Importer_Warning(line.trimmed()); !w.isEmpty()) warnings.append(w);
    if (warnings.isEmpty()) return true;
    const QByteArray text = warnings.join('\n').toUtf8() + '\n';
    QFile file(Warnings_Path(folder));
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(text) == text.size();
}

Import_Result Opened(const QString& folder, bool from_cache) {
    Import_Result result;
    result.Result = Import_Result::Outcome::Opened;
    const QString model = Entry_Model(folder);
    if (Is_Mesh_File(model))
        result.Location = {folder.toStdString(), std::string(Imported_Name) + ".dmesh",
                           folder.toStdString(), Model_Kind::Mesh, model.toStdString()};
    else
        result.Location = {folder.toStdString(), std::string(Imported_Name) + ".def", folder.toStdString(),
                           Model_Kind::Definition, {}};
    result.From_Cache = from_cache;
    result.Warnings = Read_Warnings(folder);
    result.Levels = Levels_Of_Entry(folder);
    return result;
}

}  // namespace

QString Levels_To_Make_Path(const QString& entry) {
    return entry + "/levels-to-make";
}

QString Levels_Failed_Path(const QString& entry) {
    return entry + "/levels-failed.txt";
}

Entry_Levels Levels_Of_Entry(const QString& entry) {
    if (QFileInfo::exists(Levels_To_Make_Path(entry))) return Entry_Levels::To_Make;
    if (QFileInfo::exists(Levels_Failed_Path(entry))) return Entry_Levels::Failed;
    return Entry_Levels::Complete;
}

QStringList Definition_Import_Options() {
    return {QStringLiteral("--faces"), QStringLiteral("330")};
}

QString Default_Importer(const std::string& program_dir) {
    return QString::fromStdString(program_dir) + "/duomira-import";
}

QString Default_Cache_Dir() {
    const QString cache_home = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache_home.startsWith('/')) return cache_home + "/duomira/imports";
    const QString home = qEnvironmentVariable("HOME");
    if (home.startsWith('/') && QFileInfo(home).isDir()) return home + "/.cache/duomira/imports";
    // No home to keep a cache in: the imports of this run go to a folder of its own, removed when
    // it ends, rather than into /.cache or a tree made up from a bad HOME.
    static const QTemporaryDir run_cache(QDir::tempPath() + "/duomira-imports-XXXXXX");
    static const bool told = [] {
        std::fprintf(stderr, "%s: no usable home folder, so imports are kept in %s for this run only\n",
                     qPrintable(QCoreApplication::applicationName()), qPrintable(run_cache.path()));
        return true;
    }();
    (void)told;
    return run_cache.isValid() ? run_cache.path() + "/imports" : QString();
}

QString Importer_Failure_Reason(const QString& input, const QByteArray& standard_error) {
    const QList<QByteArray> lines = standard_error.trimmed().split('\n');
    const QString last = QString::fromUtf8(lines.back()).trimmed();
    if (last.isEmpty()) return QStringLiteral("the importer failed");
    const QString own = QStringLiteral("duomira-import: could not read ") + input + " (";
    if (last.startsWith(own) && last.endsWith(')')) return last.mid(own.size(), last.size() - own.size() - 1);
    const QString prefix = QStringLiteral("duomira-import: ");
    return last.startsWith(prefix) ? last.mid(prefix.size()) : last;
}

QString Open_Failure_Message(const QString& path, const QString& reason) {
    return QStringLiteral("Could not open ") + path + " (" + reason + ")";
}

Import_Run::Import_Run(Import_Request request, Done done, Progress progress)
    : Request_(std::move(request)), Done_(std::move(done)), Progress_(std::move(progress)) {
    Request_.Input = QFileInfo(Request_.Input).absoluteFilePath();  // never read as an option
    Slice_Timer_.setInterval(0);
    QObject::connect(&Slice_Timer_, &QTimer::timeout, [this] { Hash_Slice(); });
    First_Turn_.setSingleShot(true);
    First_Turn_.setInterval(0);
    QObject::connect(&First_Turn_, &QTimer::timeout, [this] { First_Step_(); });
}

Import_Run::~Import_Run() {
    Cancel();
}

void Import_Run::Start() {
    Running_ = true;
    Hashing_ = Hashing::Input;
    Listed_.clear();
    Hashed_File_.setFileName(Request_.Input);
    const QString refused = Refusal(QFileInfo(Request_.Input), Hashed_File_);
    // Taken before the first byte is read: a change during the hash gives the file a new stamp.
    Stamp_ = Settled_Stamp(Request_.Input);
    Input_Stamp_ = File_Stamp(Request_.Input);
    Input_Settled_ = !Stamp_.isEmpty();
    For_Memo_.clear();
    const QByteArray known = Hash_On_Record(Request_, Request_.Input, Stamp_);
    Reset(Hash_);
    // A refusal and a remembered hash go on from the event loop too, like every other outcome,
    // on a timer of the run's own: a Cancel before that turn stops it with the slices.
    if (!refused.isEmpty()) {
        First_Step_ = [this, refused] { Fail(refused); };
        First_Turn_.start();
    } else if (!known.isEmpty()) {
        First_Step_ = [this, known] {
            Hashed_File_.close();
            Look_Up(known);
        };
        First_Turn_.start();
    } else {
        Slice_Timer_.start();
    }
}

void Import_Run::Stop() {
    Running_ = false;
    Slice_Timer_.stop();
    First_Turn_.stop();
    Hashed_File_.close();
    if (Child_) QObject::disconnect(Child_.get(), nullptr, nullptr, nullptr);
}

void Import_Run::Cancel() {
    if (!Running_) return;
    Stop();
    if (Child_) {
        // The whole group: a reader the importer started would otherwise live on, and could
        // still write into the staging folder after it is removed. Only while the importer is
        // not yet reaped, so the group's number is still its own. The importer itself too: a
        // cancel just after the start can come before it has made its group.
        if (Child_->state() != QProcess::NotRunning) {
            const pid_t importer = pid_t(Child_->processId());
            ::kill(-importer, SIGKILL);
            ::kill(importer, SIGKILL);
        }
        Child_->waitForFinished(5000);
        Child_.reset();
    }
    Staging_.reset();  // removes whatever the importer had written so far
}

void Import_Run::Hash_Slice() {
    QElapsedTimer budget;
    budget.start();
    Buffer_.resize(Slice_Bytes);
    while (budget.elapsed() < Slice_Budget_Ms) {
        const qint64 got = Hashed_File_.read(Buffer_.data(), Buffer_.size());
        if (got <= 0) {
            Slice_Timer_.stop();
            if (got < 0 && (Hashing_ == Hashing::Input || Hashing_ == Hashing::Input_Again))
                return Fail(Hashed_File_.errorString().toLower());
            Hashed_File_.close();
            if (got < 0) return Hashed({});
            const QByteArray sha256 = Hex_Digest(Hash_);
            if (sha256.isEmpty() && (Hashing_ == Hashing::Input || Hashing_ == Hashing::Input_Again))
                return Fail(QStringLiteral("the file could not be hashed"));
            Keep_Sha256(Hashed_File_.fileName(), Stamp_, sha256, For_Memo_);
            return Hashed(sha256);
        }
        Add(Hash_, Buffer_.constData(), std::size_t(got));
    }
}

// The end of one file's hash; empty for a side file that could not be read to its end.
void Import_Run::Hashed(const QByteArray& sha256) {
    if (Hashing_ == Hashing::Input) return Look_Up(sha256);
    if (Hashing_ == Hashing::Input_Again)
        return sha256 == Content_Sha256_ ? Imported() : Fail(Changed_Reason());
    Sides_.append({Listed_[Sides_.size()], sha256.isEmpty() ? QByteArray("unreadable") : "sha256 " + sha256});
    Next_Side();
}

void Import_Run::Look_Up(const QByteArray& content_sha256) {
    const QByteArray importer_sha256 = Importer_Sha256(Request_, For_Memo_);
    if (importer_sha256.isEmpty())
        return Fail(QStringLiteral("cannot run the importer ") + Request_.Importer);
    Content_Sha256_ = content_sha256;
    Key_ = Import_Key(content_sha256, Request_.Options, importer_sha256);
    const QString entry = Entry_Folder(Request_, Key_);
    if (Entry_Complete(entry)) return Finish(Opened(entry, true));
    QList<QByteArray> listed;
    if (Read_List(Manifest_Path(Request_, Key_), listed) && !listed.isEmpty())
        return Hash_Sides(std::move(listed), Hashing::Sides_To_Look_Up);
    Start_Importer();
}

void Import_Run::Hash_Sides(QList<QByteArray> listed, Hashing purpose) {
    Hashing_ = purpose;
    Listed_ = std::move(listed);
    Sides_.clear();
    Next_Side();
}

// Hashes the next listed side file, in slices like the input; what is not a readable regular
// file (gone, a folder, a pipe that would never end) counts by what it is instead.
void Import_Run::Next_Side() {
    while (Sides_.size() < Listed_.size()) {
        const QByteArray& listed = Listed_[Sides_.size()];
        const QString path = Side_Path(Request_.Input, listed);
        const QFileInfo file(path);
        if (!file.exists()) {
            Sides_.append({listed, "missing"});
            continue;
        }
        Hashed_File_.setFileName(path);
        if (!file.isFile() || !Hashed_File_.open(QIODevice::ReadOnly)) {
            Sides_.append({listed, file.isFile() ? "unreadable" : "not a regular file"});
            continue;
        }
        Stamp_ = Settled_Stamp(path);
        const QByteArray known = Hash_On_Record(Request_, path, Stamp_);
        if (!known.isEmpty()) {
            Hashed_File_.close();
            Sides_.append({listed, "sha256 " + known});
            continue;
        }
        Reset(Hash_);
        return Slice_Timer_.start();
    }
    Sides_Hashed();
}

void Import_Run::Sides_Hashed() {
    const QString key = Side_Files_Key(Key_, Sides_);
    if (Hashing_ == Hashing::Sides_To_Publish) return Publish(key);
    const QString entry = Entry_Folder(Request_, key);
    if (Entry_Complete(entry)) return Finish(With_Sides(Opened(entry, true)));
    Start_Importer();
}

Import_Result Import_Run::With_Sides(Import_Result result) const {
    result.Side_Files = Side_Paths(Request_.Input, Listed_);
    return result;
}

bool Import_Run::Make_Staging() {
    if (!Request_.Publish) {
        Staging_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/duomira-import-XXXXXX");
        if (Staging_->isValid()) return true;
        Fail(QStringLiteral("cannot write in ") + QDir::tempPath());
        return false;
    }
    if (!QDir().mkpath(Request_.Cache_Dir)) {
        Fail(QStringLiteral("cannot create the folder ") + Request_.Cache_Dir);
        return false;
    }
    Remove_Stale_Staging(Request_.Cache_Dir);
    Staging_ = std::make_unique<QTemporaryDir>(Request_.Cache_Dir + "/.staging-XXXXXX");
    if (Staging_->isValid()) return true;
    Fail(QStringLiteral("cannot write in ") + Request_.Cache_Dir);
    return false;
}

void Import_Run::Start_Importer() {
    if (!Make_Staging()) return;

    Child_ = std::make_unique<QProcess>();
    Child_->setProgram(Request_.Importer);
    // An argument list, never a shell: nothing in the file's name is interpreted.
    // Left out or not, the levels change neither the key nor what the entry serves.
    const QStringList levels = Request_.Levels ? QStringList() : QStringList{"--no-levels"};
    Child_->setArguments(Request_.Options + levels +
                         QStringList{"--sources", Sources_Path(Staging_->path()), "--name", Imported_Name,
                                     Request_.Input, Staging_->path()});
    Child_->setStandardOutputFile(QProcess::nullDevice());
    // The importer's own working folder goes inside ours, so that a cancel, which kills it before
    // it can tidy up, leaves nothing behind in the system's temporary folder either.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), Staging_->path());
    Child_->setProcessEnvironment(environment);
    // The importer leads a process group of its own, so that a cancel ends whatever it started,
    // and it goes when we go: an abrupt end of the viewer leaves no import running.
    Child_->setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    QObject::connect(Child_.get(), &QProcess::readyReadStandardError, [this] { Importer_Output(); });
    QObject::connect(Child_.get(), &QProcess::finished,
                     [this](int code, QProcess::ExitStatus status) { Importer_Finished(code, status); });
    QObject::connect(Child_.get(), &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            Fail(QStringLiteral("cannot run the importer ") + Request_.Importer);
    });
    Child_->start();
}

void Import_Run::Importer_Output() {
    QByteArray text = Child_->readAllStandardError();
    Standard_Error_ += text;
    if (Standard_Error_.size() > Kept_Error_Bytes) Standard_Error_ = Standard_Error_.right(Kept_Error_Bytes);
    Pending_Line_ += text;
    qsizetype end;
    while ((end = Pending_Line_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(Pending_Line_.left(end)).trimmed();
        Pending_Line_.remove(0, end + 1);
        if (!line.isEmpty() && Progress_) Progress_(line);
    }
    if (Pending_Line_.size() > Kept_Error_Bytes) Pending_Line_.clear();  // a "line" that never ends
}

void Import_Run::Importer_Finished(int exit_code, QProcess::ExitStatus status) {
    Importer_Output();
    if (status != QProcess::NormalExit) return Fail(QStringLiteral("the importer failed"));
    if (exit_code != 0) return Fail(Importer_Failure_Reason(Request_.Input, Standard_Error_));
    if (!Entry_Complete(Staging_->path())) return Fail(QStringLiteral("the importer wrote no model"));
    // The key names the bytes hashed, but the importer read the path again: what it read must be
    // those bytes, or its model would stand in the cache for a file it was not made from. A file
    // replaced or rewritten since has a new stamp; one that changed just before the hash began
    // might keep its stamp through a rewrite within the clock's tick, so it is hashed again.
    if (File_Stamp(Request_.Input) != Input_Stamp_) return Fail(Changed_Reason());
    if (!Input_Settled_) {
        Hashing_ = Hashing::Input_Again;
        Stamp_.clear();  // an unsettled file's hash is not kept
        Hashed_File_.setFileName(Request_.Input);
        if (!Hashed_File_.open(QIODevice::ReadOnly)) return Fail(Hashed_File_.errorString().toLower());
        Reset(Hash_);
        return Slice_Timer_.start();
    }
    Imported();
}

// A mesh written without its levels says so in its entry, which goes up with it in one rename.
bool Import_Run::Mark_Levels_To_Make(const QString& folder) const {
    if (Request_.Levels || !Is_Mesh_File(Entry_Model(folder))) return true;
    QFile marker(Levels_To_Make_Path(folder));
    return marker.open(QIODevice::WriteOnly);
}

QString Import_Run::Changed_Reason() {
    return QStringLiteral("the file changed while it was imported");
}

void Import_Run::Imported() {
    // Without its list of the other files it read, the entry could not tell when it is stale.
    QList<QByteArray> listed;
    if (!Read_List(Sources_Path(Staging_->path()), listed) || !QFile::remove(Sources_Path(Staging_->path())))
        return Fail(QStringLiteral("the importer did not list the files it read"));
    if (!Write_Warnings(Staging_->path(), Standard_Error_) || !Mark_Levels_To_Make(Staging_->path()))
        return Fail(QStringLiteral("cannot write in ") + Request_.Cache_Dir);
    if (!Request_.Publish) return Keep_Private(std::move(listed));
    if (listed.isEmpty()) {
        Listed_.clear();  // not a lookup's list that found nothing
        return Publish(Key_);
    }
    // Hashed after the import, as they are now; the manifest goes up once the entry is there.
    Hash_Sides(std::move(listed), Hashing::Sides_To_Publish);
}

void Import_Run::Publish(const QString& key) {
    const QString entry = Entry_Folder(Request_, key);
    Remove_Damaged_Entry(entry);
    // One rename publishes the whole entry. When another import of the same file won the race,
    // its entry serves and ours is dropped with the staging folder.
    if (!QDir().rename(Staging_->path(), entry) && !Entry_Complete(entry))
        return Fail(QStringLiteral("cannot write in ") + Request_.Cache_Dir);
    if (key != Key_) {
        // Without the manifest the entry is merely not found, and the next open imports again;
        // the open itself has succeeded.
        QList<QByteArray> before;
        QSaveFile manifest(Manifest_Path(Request_, Key_));
        const QByteArray text = List_Text(Listed_);
        if (!(Read_List(manifest.fileName(), before) && before == Listed_) &&
            manifest.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
            manifest.write(text) == text.size())
            manifest.commit();
    }
    Finish(With_Sides(Opened(entry, false)));
}

// The staging folder becomes the result's own: it is removed when the caller lets go of it.
void Import_Run::Keep_Private(QList<QByteArray> listed) {
    Listed_ = std::move(listed);
    Import_Result result = With_Sides(Opened(Staging_->path(), false));
    result.Private_Entry = std::shared_ptr<QTemporaryDir>(Staging_.release());
    Finish(std::move(result));
}

void Import_Run::Fail(const QString& reason) {
    Import_Result result;
    result.Result = Import_Result::Outcome::Failed;
    result.Reason = reason;
    Finish(std::move(result));
}

void Import_Run::Finish(Import_Result result) {
    if (!Running_) return;  // a second report of the same end (errorOccurred, then finished)
    Stop();
    if (Child_) Child_.release()->deleteLater();  // we may be inside one of its signals
    Staging_.reset();
    // The hashes worked out go into the memo only with an entry they lead to, and only from a
    // run that may write the cache: a failure leaves the cache folder as it was.
    if (result.Result == Import_Result::Outcome::Opened && Request_.Publish && !For_Memo_.isEmpty())
        Add_To_Memo(Request_.Cache_Dir, std::exchange(For_Memo_, {}));
    // The callback may destroy this run: nothing of it is touched after the call.
    const Done done = Done_;
    done(result);
}

Import_Result Import_Model_Now(const Import_Request& request) {
    Import_Result result;
    bool finished = false;
    Import_Run run(request, [&](const Import_Result& r) {
        result = r;
        finished = true;
    });
    run.Start();
    QEventLoop loop;
    while (!finished) loop.processEvents(QEventLoop::WaitForMoreEvents);
    return result;
}
