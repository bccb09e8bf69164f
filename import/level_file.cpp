// duomira-import --add-levels MESH: the simplified levels of a mesh file written without them,
// made and stored in it. The caller (the window, for a cache entry the snapshot tool made) runs
// it as a child of its own, so that the simplifier's memory and any crash stay out of its process.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "import.h"
#include "mesh.h"
#include "mesh/mesh_file.h"

namespace {

// The new file while it is made (mkstemp's name, and Write_Mesh_File's ".part" beside it), so
// that a signal that ends the process can remove it: nothing half-made is left beside the mesh.
char New_File[4096], New_File_Part[4096 + 8];
volatile sig_atomic_t New_File_Made = 0;

// The ends a caller or the limits give (a cancel, the caller's own end, wall and CPU time, the
// file size) and the crashes.
constexpr int Ending_Signals[] = {SIGTERM, SIGINT, SIGHUP, SIGALRM, SIGXCPU, SIGXFSZ,
                                  SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT};

// Every ending signal is held off while this runs (a caller that signals the group and the
// process both sends two), so the files go before any of them can end the process; then the
// signal's own end, as if it had never been caught, once the handler returns.
extern "C" void Remove_New_File_And_End(int signal) {
    if (New_File_Made) {
        ::unlink(New_File_Part);
        ::unlink(New_File);
    }
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void Remove_New_File_On_Ending_Signals() {
    struct sigaction action {};
    action.sa_handler = Remove_New_File_And_End;
    sigemptyset(&action.sa_mask);
    for (const int s : Ending_Signals) sigaddset(&action.sa_mask, s);
    for (const int s : Ending_Signals) ::sigaction(s, &action, nullptr);
}

void Forget_New_File() {
    if (!New_File_Made) return;
    New_File_Made = 0;
    ::unlink(New_File_Part);
    ::unlink(New_File);
}

int Could_Not(const std::string& mesh_path, const std::string& reason) {
    Forget_New_File();
    std::fprintf(stderr, "duomira-import: could not add levels to %s (%s)\n", mesh_path.c_str(), reason.c_str());
    return 1;
}

// A run killed outright (SIGKILL, which no handler sees) leaves its new file behind; it goes at a
// later run once it is a day old, when no run can still be writing it.
void Remove_Stale_New_Files(const std::filesystem::path& mesh) {
    namespace fs = std::filesystem;
    std::string prefix(".");
    prefix += mesh.filename().string();
    prefix += '.';
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(mesh.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(prefix) && e.is_regular_file(ec) && e.last_write_time(ec) < limit)
            fs::remove(e.path(), ec);
    }
}

// A name of its own beside the mesh, in its folder so that one rename replaces the mesh; two
// runs at once on one mesh never write the same file.
bool Make_New_File(const std::string& mesh_path) {
    const std::filesystem::path path(mesh_path);
    std::string hidden(".");
    hidden += path.filename().string();
    hidden += ".XXXXXX";
    const std::string pattern = (path.parent_path() / hidden).string();
    if (pattern.size() >= sizeof New_File) return false;
    std::memcpy(New_File, pattern.c_str(), pattern.size() + 1);
    New_File_Part[0] = '\0';
    // Marked before the name exists: a signal between the two then removes nothing that is not
    // ours (mkstemp's name is new, and the unlink of a name not yet made fails harmlessly).
    New_File_Made = 1;
    const int fd = ::mkstemp(New_File);
    if (fd < 0) {
        New_File_Made = 0;
        return false;
    }
    std::snprintf(New_File_Part, sizeof New_File_Part, "%s.part", New_File);
    ::close(fd);
    return true;
}

bool Same_Levels(const Mesh& a, const Mesh& b) {
    if (a.Levels.size() != b.Levels.size()) return false;
    for (std::size_t l = 0; l < a.Levels.size(); ++l)
        if (a.Levels[l].Indices != b.Levels[l].Indices) return false;
    return true;
}

std::string Level_Line(const Mesh& mesh) {
    std::string line("levels ");
    line += std::to_string(mesh.Levels.size());
    line += ':';
    for (const Mesh_Level& level : mesh.Levels) {
        line += ' ';
        line += std::to_string(level.Indices.size() / 3);
    }
    return line + " triangles";
}

// The mesh with its levels written whole to the new file, flushed and read back as the viewer
// reads it; false with the reason.
bool Write_New_File(const Mesh& mesh, std::string& error) {
    if (!Write_Mesh_File(New_File, mesh, error)) return false;
    if (!Flush_File_To_Disk(New_File)) {
        error = std::string("cannot write ") + New_File + " (" + std::strerror(errno) + ")";
        return false;
    }
    Mesh back;
    if (!Load_Mesh_File(New_File, back, error)) return false;
    if (back.Indices != mesh.Indices || back.Positions != mesh.Positions || !Same_Levels(back, mesh)) {
        error = "the written mesh does not load back as written";
        return false;
    }
    return true;
}

int Add_Levels(const std::string& mesh_path, const Level_Maker& make) {
    Mesh mesh;
    std::string error;
    if (!Load_Mesh_File(mesh_path, mesh, error)) return Could_Not(mesh_path, error);
    if (!mesh.Levels.empty()) {
        std::printf("%s, stored already\n", Level_Line(mesh).c_str());
        return 0;
    }
    if (!Gets_Levels(mesh)) {
        std::printf("levels 0: a model of %llu triangles is drawn whole while it moves\n",
                    static_cast<unsigned long long>(Triangle_Count(mesh)));
        return 0;
    }
    Remove_Stale_New_Files(mesh_path);
    if (!Make_New_File(mesh_path)) return Could_Not(mesh_path, "cannot write in the mesh file's folder");
    mesh.Levels = make(mesh);
    if (mesh.Levels.empty()) {
        Forget_New_File();
        std::printf("levels 0: the simplifier could not make the model smaller\n");
        return 0;
    }
    if (!Write_New_File(mesh, error)) return Could_Not(mesh_path, error);
    if (std::rename(New_File, mesh_path.c_str()) != 0)
        return Could_Not(mesh_path, std::string("cannot replace it (") + std::strerror(errno) + ")");
    New_File_Made = 0;
    std::printf("%s\n", Level_Line(mesh).c_str());
    return 0;
}

}  // namespace

int Add_Levels_To_File(const std::string& mesh_path, const Import_Limits& limits, const Level_Maker& make) {
    Remove_New_File_On_Ending_Signals();
    Limit_This_Process(limits);
    ::alarm(static_cast<unsigned>(limits.Wall_Seconds));
    try {
        return Add_Levels(mesh_path, make);
    } catch (const std::bad_alloc&) {
        return Could_Not(mesh_path, Too_Large_Text(limits));
    } catch (const std::exception& e) {
        return Could_Not(mesh_path, std::string("the simplifier failed: ") + e.what());
    }
}
