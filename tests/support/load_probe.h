#pragma once
// Runs tests/support/load_probe.cpp in a child process and reads what it measured.
//   Probe_Result r = Run_Load_Probe(program_dir, "texture", "bomb.png");
//   r.Outcome  "loads" or the message the load ended with
//   r.Growth_Kb  the peak resident memory the load added, KiB
//   r.Cpu_Seconds  the child's user plus system time, the warm-up and start-up included

#include <stdexcept>
#include <string>

#include "support/spawn_output.h"

struct Probe_Result {
    std::string Outcome;
    long Growth_Kb = -1;
    double Cpu_Seconds = 0;
};

inline Probe_Result Run_Load_Probe(const std::string& program_dir, const std::string& kind,
                                   const std::string& name) {
    const std::string probe = DUOMIRA_LOAD_PROBE;
    const Spawned s = Spawn_And_Read(probe, {program_dir, kind, name});
    if (!s.Started) throw std::runtime_error("cannot start " + probe);
    Probe_Result r;
    const rusage& u = s.Usage;
    r.Cpu_Seconds =
        double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    const std::size_t at = s.Output.rfind(" growth_kb=");
    if (!WIFEXITED(s.Status) || WEXITSTATUS(s.Status) != 0 || at == std::string::npos) {
        r.Outcome = "probe failed: " + s.Output;
        return r;
    }
    r.Outcome = s.Output.substr(0, at);
    r.Growth_Kb = std::stol(s.Output.substr(at + 11));
    return r;
}
