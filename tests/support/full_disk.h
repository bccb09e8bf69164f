#pragma once
// A disk that runs out of space, for the tests of files the program writes: while a
// File_Size_Limit is alive, no file this process (or a child it starts) writes may grow beyond
// the limit; a write past it fails with EFBIG, as one on a full disk fails with ENOSPC, instead
// of raising SIGXFSZ. Children started meanwhile keep the limit for their whole life.
//   { File_Size_Limit full(4096);  ...write, or start the writer... }   the old limit is back

#include <signal.h>
#include <sys/resource.h>

#include <cstddef>
#include <stdexcept>

class File_Size_Limit {
public:
    explicit File_Size_Limit(std::size_t bytes) {
        if (getrlimit(RLIMIT_FSIZE, &Saved_) != 0) throw std::runtime_error("getrlimit failed");
        Saved_Signal_ = signal(SIGXFSZ, SIG_IGN);  // ignored signals stay ignored across exec
        const rlimit limit{static_cast<rlim_t>(bytes), Saved_.rlim_max};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
    }
    ~File_Size_Limit() {
        setrlimit(RLIMIT_FSIZE, &Saved_);
        signal(SIGXFSZ, Saved_Signal_);
    }
    File_Size_Limit(const File_Size_Limit&) = delete;
    File_Size_Limit& operator=(const File_Size_Limit&) = delete;

private:
    rlimit Saved_{};
    sighandler_t Saved_Signal_ = SIG_DFL;
};
