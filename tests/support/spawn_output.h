#pragma once
// A program run to its end without Qt, its standard output read whole, for callers that need the
// child's resource usage or must not start an event loop:
//   const Spawned s = Spawn_And_Read(program, {argument, ...});
//   s.Started  false when it could not be started (no pipe, no such program)
//   s.Output   what it wrote on its standard output
//   s.Status   its wait status (WIFEXITED, WEXITSTATUS...), s.Usage its rusage

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

struct Spawned {
    bool Started = false;
    std::string Output;
    int Status = 0;
    rusage Usage{};
};

inline Spawned Spawn_And_Read(const std::string& program, const std::vector<std::string>& args) {
    Spawned s;
    int out[2];
    if (pipe(out) != 0) return s;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return s;
    }
    s.Started = true;
    char buffer[65536];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) s.Output.append(buffer, std::size_t(n));
    close(out[0]);
    wait4(pid, &s.Status, 0, &s.Usage);
    return s;
}
