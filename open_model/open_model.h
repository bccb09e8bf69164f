#pragma once
// Opening a model file of the user's: a model definition file or a mesh file is read where it
// lies; any other file is converted by duomira-import into a cache folder first, and read from there.
//   Is_Definition_File(path)                  .def: read in place, nothing to import
//   Definition_Location(path, program_dir)    where the loader finds a .def and its textures
//   Is_Mesh_File(path), Mesh_Location(path)   .dmesh: read in place with Load_Mesh_File
//   Location.Kind                             what an opened file or an import gave: a model
//                                             definition file or a mesh file
//   Import_Run run(request, done); run.Start()  the import, driven by the caller's event loop:
//        the file's SHA-256 in time-boxed slices, the cache lookup (with the files beside it that
//        an earlier import read, hashed the same way), duomira-import as a child process, the
//        finished entry renamed into place; done(result) once. run.Cancel()
//   Import_Model_Now(request)                 the same, blocking (the snapshot tool)
//   Level_Run run(importer, result, done); run.Start()   an entry imported without its simplified
//        levels (Import_Result::Levels To_Make) given them by duomira-import --add-levels as a
//        child process; done(result) once. The destructor ends the child and what it wrote
//   Memo_Sha256(cache_dir, path, stamp), Add_To_Memo(cache_dir, entries)   the content hashes
//        of earlier runs, kept in the cache folder, so that a hit need not read the source again
//   Open_Failure_Message(path, reason)        the one message a file that cannot be opened gets
//   Importer_Line_Words(line)                 the importer's progress and warnings in words
//   Model_Files_Filter(Importable_Formats(importer))   the open dialog's filter
// Qt Core only: the window and the snapshot tool share all of it.
//
// Errors: a result with a QString reason. An import that fails reports Import_Result::Failed
// with Reason in a few lower-case words ("it is a folder", "the importer failed", or the
// importer's own reason from its last line), and the caller shows Open_Failure_Message(path,
// reason). Nothing is thrown and nothing ends the process; a failure leaves no cache entry. A
// lookup that finds nothing is empty: File_Sha256 and Importable_Formats when the file or the
// importer cannot be read, Definition_Location's File_Name when there is no such file.

#include <QByteArray>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "open_model/content_hash.h"

enum class Model_Kind { Definition, Mesh };

// What the loaders take. A model definition file (Kind Definition) is <Root>/Models/<File_Name>
// for Try_Load_Model; a mesh file (Kind Mesh) is Mesh_Path, an absolute path, for Load_Mesh_File
// (mesh/mesh_file.h), with File_Name its name and Root the folder above its own (a cache entry,
// or the folder that holds its Models folder). Either way the texture is
// <Texture_Root>/Textures/<the name the model gives>, for Try_Load_Texture.
struct Model_Location {
    std::string Root;
    std::string File_Name;
    std::string Texture_Root;
    Model_Kind Kind = Model_Kind::Definition;
    std::string Mesh_Path;  // Kind Mesh only
};

bool Is_Definition_File(const QString& path);
// A .def file anywhere is read through the program's Models folder by a relative path (the
// loader reads only below a Models folder), and its texture comes from the Textures folder beside
// the file's own folder: <dir>/Models/X.def goes with <dir>/Textures/ as in the program's
// directory. File_Name is empty when there is no such file.
Model_Location Definition_Location(const QString& path, const std::string& program_dir);

bool Is_Mesh_File(const QString& path);  // .dmesh, any case
// A mesh file anywhere, read by its absolute path; its texture comes from the Textures folder
// beside the file's own folder, as for a .def. Mesh_Path is empty when there is no such file.
Model_Location Mesh_Location(const QString& path);

struct Import_Request {
    QString Input;        // the file to import, as given; passed on as an absolute path
    QString Importer;     // the duomira-import executable
    QString Cache_Dir;    // the folder of cache entries, one folder per key
    QStringList Options;  // importer options (--faces N, --up z); part of the key
    // False: the cache is only looked in. A miss imports into a private temporary folder that
    // goes with the last copy of the result, so nothing is written where the user keeps files
    // (what a thumbnailer needs: it may run with the cache read-only, or with no home at all).
    bool Publish = true;
    // False: a mesh imported on a miss is written without its simplified levels, which only a
    // window draws (while a large model moves), and its entry says they are still to be made
    // (Entry_Levels::To_Make), so that a window opening it has them made. Not part of the key:
    // either way the entry serves the same file and options.
    bool Levels = true;
};

// The importer's options for a model definition file of the design's size (--faces 330) rather
// than the whole mesh it writes by default: what a caller passes that draws model definition
// files only.
QStringList Definition_Import_Options();

// <program dir>/duomira-import, and the user's cache: $XDG_CACHE_HOME/duomira/imports when that
// is an absolute path (a relative one is ignored), else $HOME/.cache/duomira/imports when HOME
// is an existing folder, else a private folder for the run, named once on stderr.
QString Default_Importer(const std::string& program_dir);
QString Default_Cache_Dir();

// A mesh entry's simplified levels: stored in its mesh file or not needed (a small model, a
// model definition file), still to be made, or given up on after making them failed.
enum class Entry_Levels { Complete, To_Make, Failed };

struct Import_Result {
    enum class Outcome { Opened, Failed, Cancelled };
    Outcome Result = Outcome::Failed;
    Model_Location Location;  // Opened: the cache entry, a mesh or a model definition file by Kind
    QString Reason;           // Failed: why, in a few words ("unknown format")
    bool From_Cache = false;  // Opened without running the importer
    // Opened: the other files the import read (an .mtl, a .bin, textures), absolute paths, so
    // that whoever shows the model can tell when one of them changes.
    QStringList Side_Files;
    std::shared_ptr<QTemporaryDir> Private_Entry;  // Opened unpublished: the folder Location names
    // Opened: what the import had to leave out ("texture wood.tga cannot be decoded"), one a
    // line; kept with the entry, so an import served from the cache says it again.
    QStringList Warnings;
    Entry_Levels Levels = Entry_Levels::Complete;  // Opened: the entry's
};

// What a line of the importer's stderr means to the user: its stage in words for the progress
// window ("Simplifying the model..."), or its warning; empty for any other line.
QString Importer_Line_Words(const QString& line);
// The warning a line carries ("texture x.png not found"), or empty when it is no warning.
QString Importer_Warning(const QString& line);

// The file name every import writes: <entry>/Models/Model.dmesh (or, with --faces, Model.def)
// naming Model.png. The entry's folder name (the key) is what tells imports apart, never a name
// taken from the input.
inline constexpr const char* Imported_Name = "Model";

// What the cache key is made of: the input's content, the options and the importer itself
// (its executable's SHA-256, so a new importer never serves an old result).
QString Import_Key(const QByteArray& content_sha256, const QStringList& options,
                   const QByteArray& importer_sha256);
// Hex SHA-256 of a whole file; empty when it cannot be read.
QByteArray File_Sha256(const QString& path);

// The hash memo (Hash_Memo_Path, in the cache folder): a file's SHA-256 as an earlier run
// worked it out, served only while the file at that absolute path has the same stamp byte for
// byte (device, inode, size, modification and change times in nanoseconds). A memo that cannot
// be read whole, is too large or holds a line it does not understand counts as empty.
struct Memo_Entry {
    QString Path;       // absolute
    QByteArray Stamp;   // how the file stood when it was hashed, settled
    QByteArray Sha256;  // hex, lower case
};
QString Hash_Memo_Path(const QString& cache_dir);
// The stamp a file's hash is kept under (in this process and in the memo), or empty when it must
// not be kept: the file cannot be stated, or it was changed less than two seconds ago and may
// still be changing.
QByteArray Settled_Stamp(const QString& path);
// The hex SHA-256 kept for path with exactly this stamp, or empty.
QByteArray Memo_Sha256(const QString& cache_dir, const QString& path, const QByteArray& stamp);
// Adds or replaces the entries (one rename over the old memo, the oldest dropped beyond its
// bound); false when the memo could not be written.
bool Add_To_Memo(const QString& cache_dir, const QList<Memo_Entry>& entries);

// A file other than the input that an import read or looked for (an .mtl, a .bin, an image): its
// line as duomira-import --sources lists it, and what it held then ("sha256 HEX", "missing",
// "not a regular file" or "unreadable").
struct Side_File {
    QByteArray Listed;
    QByteArray Value;
};
// An import that read other files is kept under this second key, so that a change to any of them
// (or one that appears or goes) is a new import. `key` is the Import_Key of the input.
QString Side_Files_Key(const QString& key, const QList<Side_File>& sides);

// The importer's reason from its last line on stderr ("duomira-import: could not read F (R)"),
// or what happened to the child when it said nothing.
QString Importer_Failure_Reason(const QString& input, const QByteArray& standard_error);
QString Open_Failure_Message(const QString& path, const QString& reason);

struct Model_Format {
    QString Extension;  // lower case, no dot: "obj"
    QString Description;
};
// What `importer --formats` lists (one "ext<TAB>description" a line); empty when it cannot run.
QList<Model_Format> Importable_Formats(const QString& importer);
// "All models (...);;Model definition files (*.def *.DEF);;Mesh files (*.dmesh *.DMESH);;<each
// format>;;All files (*)".
QString Model_Files_Filter(const QList<Model_Format>& formats);

class Import_Run {
public:
    using Done = std::function<void(const Import_Result&)>;
    using Progress = std::function<void(const QString& line)>;  // the importer's stderr, line by line

    Import_Run(Import_Request request, Done done, Progress progress = {});
    ~Import_Run();  // kills a child still running; its staging folder goes with it
    Import_Run(const Import_Run&) = delete;
    Import_Run& operator=(const Import_Run&) = delete;

    // Returns at once; done is called later, from the event loop, exactly once (never after
    // Cancel or the destructor).
    void Start();
    void Cancel();
    bool Running() const { return Running_; }

private:
    // What the file being hashed is for: the input's key, the input once more after an import
    // (to see that the importer read the bytes the key names), or the side files of a lookup or
    // of the import just finished.
    enum class Hashing { Input, Input_Again, Sides_To_Look_Up, Sides_To_Publish };

    void Hash_Slice();
    void Hashed(const QByteArray& sha256);
    void Look_Up(const QByteArray& content_sha256);
    void Hash_Sides(QList<QByteArray> listed, Hashing purpose);
    void Next_Side();
    void Sides_Hashed();
    bool Make_Staging();  // false: failed, and reported
    void Start_Importer();
    void Keep_Private(QList<QByteArray> listed);
    Import_Result With_Sides(Import_Result result) const;
    void Importer_Finished(int exit_code, QProcess::ExitStatus status);
    void Imported();  // the importer's model is of the bytes hashed
    bool Mark_Levels_To_Make(const QString& folder) const;
    static QString Changed_Reason();
    void Publish(const QString& key);
    void Importer_Output();
    void Stop();  // no more slices, the input closed, nothing more heard from the child
    void Finish(Import_Result result);
    void Fail(const QString& reason);

    Import_Request Request_;
    Done Done_;
    Progress Progress_;
    bool Running_ = false;
    QString Key_;  // the input's
    Hashing Hashing_ = Hashing::Input;
    QFile Hashed_File_;  // the input, then each side file in turn
    Content_Hash Hash_;         // of the file being hashed
    QByteArray Buffer_;         // one slice of the file
    QByteArray Stamp_;          // how the file stood when its hash began, if settled by then
    QList<QByteArray> Listed_;  // the side files, as the manifest or the importer lists them
    QList<Side_File> Sides_;    // those hashed so far
    // The input as its hash began, settled or not, and its content's hash as the key has it.
    QByteArray Input_Stamp_, Content_Sha256_;
    bool Input_Settled_ = false;
    QList<Memo_Entry> For_Memo_;  // hashes worked out by this run, for the memo
    QTimer Slice_Timer_;
    QTimer First_Turn_;                 // Start's next step when no slice is needed
    std::function<void()> First_Step_;  // a refusal, or the lookup of a remembered hash
    std::unique_ptr<QTemporaryDir> Staging_;
    std::unique_ptr<QProcess> Child_;
    QByteArray Standard_Error_, Pending_Line_;
};

Import_Result Import_Model_Now(const Import_Request& request);

// The levels of an entry opened with Entry_Levels::To_Make, made in a child process (the
// importer's --add-levels) and stored in the entry's mesh file, which is replaced in one rename:
// a reader of the entry finds its old mesh or the new one, whole. The entry says how it went
// for every later open: Complete once stored (or when the model is too small for any), Failed
// when the child failed, so that no later open tries again.
// The entry's own record of its levels, beside its model: "levels-to-make" (empty) while they
// are to be made, "levels-failed.txt" (the reason) once making them failed; neither when they are
// stored or not needed.
QString Levels_To_Make_Path(const QString& entry);
QString Levels_Failed_Path(const QString& entry);
Entry_Levels Levels_Of_Entry(const QString& entry);

struct Level_Result {
    enum class Outcome { Stored, Failed };
    Outcome Result = Outcome::Failed;
    QString Reason;  // Failed: why, in a few words
};

class Level_Run {
public:
    using Done = std::function<void(const Level_Result&)>;

    // `entry`: an Opened result of Kind Mesh, published in the cache.
    Level_Run(QString importer, const Import_Result& entry, Done done);
    // Ends a child still running (SIGTERM to its group, which removes the file it was writing),
    // the entry left to make its levels at the next open.
    ~Level_Run();
    Level_Run(const Level_Run&) = delete;
    Level_Run& operator=(const Level_Run&) = delete;

    void Start();  // returns at once; done is called from the event loop, once, never after the destructor
    bool Running() const { return Child_ != nullptr; }
    QString Mesh_Path() const { return Mesh_Path_; }

private:
    void Finished(int exit_code, QProcess::ExitStatus status);
    void Finish(Level_Result result);

    QString Importer_, Entry_, Mesh_Path_;
    Done Done_;
    std::unique_ptr<QProcess> Child_;
    QByteArray Standard_Error_;
    QTimer First_Turn_;  // a child that cannot start reports from the event loop too
};
