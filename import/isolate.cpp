// The conversion in a child process: a hostile or broken file can crash it, loop or allocate
// without end, and the parent still answers with one line. The child writes only into a private
// temporary folder; the parent moves the model file and its texture into OUTDIR once the child has succeeded.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "child_memory.h"
#include "import.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto Quiet_Time = std::chrono::seconds(1);  // no progress lines for quick inputs

// Lines from the child: "P stage", "W warning", "S source" (a line of the --sources file), then
// "R summary" or "E reason".
void Send(int fd, char kind, const std::string& text) {
    std::string line = std::string(1, kind) + ' ' + text;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    line += '\n';
    for (std::size_t done = 0; done < line.size();) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

void Send_Sources(int fd, const std::string& text) {
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        Send(fd, 'S', text.substr(at, end - at));
}

void Set_Limit(int resource, rlim_t value, rlim_t hard) {
    const rlimit limit{value, hard};
    ::setrlimit(resource, &limit);
}

void Apply_Limits(const Import_Limits& l) {
    Set_Limit(RLIMIT_CPU, static_cast<rlim_t>(l.Cpu_Seconds), static_cast<rlim_t>(l.Cpu_Seconds) + 1);
    Set_Limit(RLIMIT_FSIZE, l.File_Bytes, l.File_Bytes);
    Set_Limit(RLIMIT_CORE, 0, 0);  // a crash of the reader is reported, not dumped
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of shadow memory up front, which no limit allows.
    Set_Limit(RLIMIT_AS, l.Memory_Bytes, l.Memory_Bytes);
#endif
}

// Whatever the reader or the image decoders print (their own warnings, a crash report) stays
// out of the program's output: the child speaks only through the pipe.
void Silence_Output() {
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

[[noreturn]] void Run_Child(int fd, const Import_Command& command, const Converter& convert,
                            const Import_Limits& limits, const std::string& staging, pid_t parent) {
    // A caller that gives up kills duomira-import; the reader must not read on without it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);  // the parent was gone before that took hold
    Silence_Output();
    Apply_Limits(limits);
    Keep_Freed_Memory();
    int status = 1;
    try {
        const Import_Report report = convert(command.Input, command.Options, staging,
                                             [fd](const std::string& stage) { Send(fd, 'P', stage); });
        for (const std::string& w : report.Warnings) Send(fd, 'W', w);
        if (!command.Sources.empty()) Send_Sources(fd, Sources_Text(command.Input, report.Sources));
        Send(fd, 'R', Summary_Line(report));
        status = 0;
    } catch (const Import_Error& e) {
        Send(fd, 'E', e.what());
    } catch (const std::bad_alloc&) {
        Release_Memory_Reserve();  // room for the message, whatever the conversion left taken
        Send(fd, 'E', Too_Large_Text(limits));
    } catch (const std::exception& e) {
        Send(fd, 'E', std::string("the reader failed: ") + e.what());
    } catch (...) {
        Send(fd, 'E', "the reader failed");
    }
    std::fflush(nullptr);
    ::_exit(status);  // nothing of the parent's (atexit handlers, buffers) runs twice
}

struct Child_Outcome {
    bool Timed_Out = false;
    int Wait_Status = 0;
    std::string Result;  // "R ..." or "E ..."; empty when the child died before saying
    std::vector<std::string> Warnings;
    std::string Sources;  // the --sources file's text
};

// Reads the child's lines until it closes the pipe or the time runs out; prints the stages of a
// long conversion on stderr.
void Read_Child(int fd, Clock::time_point deadline, Clock::time_point start, Child_Outcome& out) {
    std::string pending;
    char buffer[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            out.Timed_Out = true;
            return;
        }
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) continue;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        pending.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line.size() < 2) continue;
            const std::string text = line.substr(2);
            if (line[0] == 'P' && Clock::now() - start > Quiet_Time)
                std::fprintf(stderr, "duomira-import: %s...\n", text.c_str());
            else if (line[0] == 'W')
                out.Warnings.push_back(text);
            else if (line[0] == 'S')
                out.Sources += text + '\n';
            else if (line[0] == 'R' || line[0] == 'E')
                out.Result = line;
        }
        if (pending.size() > 65536) pending.clear();  // a child that never ends its line
    }
}

// Waits for the child until the deadline, then kills it.
void Reap(pid_t pid, Clock::time_point deadline, Child_Outcome& out) {
    if (out.Timed_Out) ::kill(pid, SIGKILL);
    for (;;) {
        const pid_t done = ::waitpid(pid, &out.Wait_Status, out.Timed_Out ? 0 : WNOHANG);
        if (done == pid) return;
        if (done < 0 && errno != EINTR) return;
        if (done == 0 && Clock::now() >= deadline) {
            out.Timed_Out = true;
            ::kill(pid, SIGKILL);
        } else if (done == 0) {
            ::usleep(5000);
        }
    }
}

std::string Make_Staging_Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "duomira-import-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// Opens `target` and writes the whole of `bytes` into it, or cancels it; not yet committed.
bool Write_Whole(QSaveFile& target, const QByteArray& bytes, std::string& error) {
    // Unbuffered, so that the count write returns is what reached the file: on a full disk a
    // buffered write reports every byte taken, and the flush at commit may lose the tail without
    // an error, which would rename half a file into place. A short write cancels the file.
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error = target.errorString().toStdString();
        return false;
    }
    if (target.write(bytes) != bytes.size()) {
        error =
            target.error() != QFileDevice::NoError ? target.errorString().toStdString() : "the disk is full";
        target.cancelWriting();
        return false;
    }
    return true;
}

bool Commit(QSaveFile& target, std::string& error) {
    if (target.commit()) return true;
    error = target.errorString().toStdString();
    return false;
}

// Copies a finished file to its place in OUTDIR through a temporary file beside the target,
// flushed to disk and renamed over it, so a failure never leaves half a file.
bool Copy_Into_Place(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    QFile source(QString::fromStdString(from.string()));
    if (!source.open(QIODevice::ReadOnly)) {
        error = source.errorString().toStdString();
        return false;
    }
    QSaveFile target(QString::fromStdString(to.string()));
    return Write_Whole(target, source.readAll(), error) && Commit(target, error);
}

// A file no larger than this process may write: the caller's file size limit holds for what
// the import puts into OUTDIR however it gets there.
bool Within_File_Size_Limit(std::uintmax_t bytes) {
    rlimit limit{};
    return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && (limit.rlim_cur == RLIM_INFINITY || bytes <= limit.rlim_cur);
}

// The finished file flushed to disk and renamed into place, as the copy's would be, where the
// private folder and OUTDIR share a file system (the import cache puts one inside the other):
// a large mesh file is then never read and written again. False, with nothing changed, where it
// cannot be done that way.
bool Rename_Into_Place(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(from, ec);
    if (ec || !Within_File_Size_Limit(bytes)) return false;
    return Flush_File_To_Disk(from.c_str()) && ::rename(from.c_str(), to.c_str()) == 0;
}

bool Move_Into_Place(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    return Rename_Into_Place(from, to) || Copy_Into_Place(from, to, error);
}

int Report_Failure(const std::string& input, const std::string& reason) {
    std::fprintf(stderr, "duomira-import: could not read %s (%s)\n", input.c_str(), reason.c_str());
    return 1;
}

// The model's two files, and with --sources the list of the files it read: the list is written
// first but renamed into place last, so that it is there only when the import is.
int Install_Output(const Import_Command& command, const std::string& staging, const std::string& sources) {
    namespace fs = std::filesystem;
    const fs::path out = command.Out_Dir;
    const std::string model = Model_File_Name(command.Options), png = command.Options.Name + ".png";
    std::error_code ec;
    fs::create_directories(out / "Models", ec);
    if (!ec) fs::create_directories(out / "Textures", ec);
    if (ec) {
        std::fprintf(stderr, "duomira-import: cannot create folders in %s (%s)\n", command.Out_Dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    // The texture first: a model file never names an image that is not there yet.
    const std::pair<fs::path, fs::path> moves[] = {
        {fs::path(staging) / "Textures" / png, out / "Textures" / png},
        {fs::path(staging) / "Models" / model, out / "Models" / model}};
    const auto cannot_write = [](const std::string& path, const std::string& error) {
        std::fprintf(stderr, "duomira-import: cannot write %s (%s)\n", path.c_str(), error.c_str());
        return 1;
    };
    std::string error;
    QSaveFile list(QString::fromStdString(command.Sources));
    if (!command.Sources.empty() && !Write_Whole(list, QByteArray::fromStdString(sources), error))
        return cannot_write(command.Sources, error);
    for (const auto& [from, to] : moves)
        if (!Move_Into_Place(from, to, error)) return cannot_write(to.string(), error);
    if (!command.Sources.empty() && !Commit(list, error)) return cannot_write(command.Sources, error);
    return 0;
}

}  // namespace

int Run_Isolated(const Import_Command& command, const Converter& convert, const Import_Limits& limits) {
    std::error_code ec;
    if (std::filesystem::exists(command.Out_Dir, ec) && !std::filesystem::is_directory(command.Out_Dir, ec)) {
        std::fprintf(stderr, "duomira-import: %s is not a folder\n", command.Out_Dir.c_str());
        return 1;
    }
    const std::string staging = Make_Staging_Folder();
    if (staging.empty()) {
        std::fprintf(stderr, "duomira-import: cannot make a temporary folder (%s)\n", std::strerror(errno));
        return 1;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::filesystem::remove_all(staging, ec);
        std::fprintf(stderr, "duomira-import: cannot start the reader (%s)\n", std::strerror(errno));
        return 1;
    }
    std::fflush(nullptr);  // nothing buffered may be written twice
    const Clock::time_point start = Clock::now(),
                            deadline = start + std::chrono::seconds(limits.Wall_Seconds);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        Run_Child(fds[1], command, convert, limits, staging, parent);
    }
    ::close(fds[1]);
    Child_Outcome outcome;
    if (pid > 0) {
        Read_Child(fds[0], deadline, start, outcome);
        Reap(pid, deadline, outcome);
    }
    ::close(fds[0]);

    int status = 1;
    if (pid < 0)
        status =
            Report_Failure(command.Input, std::string("cannot start the reader: ") + std::strerror(errno));
    else if (outcome.Timed_Out)
        status = Report_Failure(command.Input, "the reader took too long");
    else if (!outcome.Result.empty() && outcome.Result[0] == 'E' && WIFEXITED(outcome.Wait_Status))
        status = Report_Failure(command.Input, outcome.Result.substr(2));
    else if (outcome.Result.empty() || !WIFEXITED(outcome.Wait_Status) ||
             WEXITSTATUS(outcome.Wait_Status) != 0)
        status = Report_Failure(command.Input, "the reader failed");
    else if ((status = Install_Output(command, staging, outcome.Sources)) == 0) {
        for (const std::string& w : outcome.Warnings)
            std::fprintf(stderr, "duomira-import: warning: %s\n", w.c_str());
        std::printf("%s\n", outcome.Result.substr(2).c_str());
    }
    std::filesystem::remove_all(staging, ec);
    return status;
}

void Start_Writing_To_Disk(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
}

bool Flush_File_To_Disk(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fdatasync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

void Limit_This_Process(const Import_Limits& limits) {
    Apply_Limits(limits);
}
