#pragma once
// Runs tests/support/load_probe.cpp in a child process and reads what it measured.
//   Probe_Result r = Run_Load_Probe(program_dir, "texture", "bomb.png");
//   r.Outcome  "loads" or the message the load ended with
//   r.Growth_Kb  the peak resident memory the load added, KiB
//   r.Cpu_Seconds  the child's user plus system time, the warm-up and start-up included

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

extern char** environ;

struct Probe_Result {
    std::string Outcome;
    long Growth_Kb = -1;
    double Cpu_Seconds = 0;
};

inline Probe_Result Run_Load_Probe(const std::string& program_dir, const std::string& kind,
                                   const std::string& name) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string probe = DUOMIRA_LOAD_PROBE;
    char* argv[] = {const_cast<char*>(probe.c_str()), const_cast<char*>(program_dir.c_str()),
                    const_cast<char*>(kind.c_str()), const_cast<char*>(name.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, probe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + probe);
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Probe_Result r;
    r.Cpu_Seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    const std::size_t at = text.rfind(" growth_kb=");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || at == std::string::npos) {
        r.Outcome = "probe failed: " + text;
        return r;
    }
    r.Outcome = text.substr(0, at);
    r.Growth_Kb = std::stol(text.substr(at + 11));
    return r;
}
