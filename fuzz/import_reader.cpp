// fuzz_import_reader INPUT: the importer's reading stage on INPUT, in a process of its own, as
// duomira-import reads in its child: a file that crashes the general-purpose reader or makes it
// loop ends this process (after a second at most), never the harness. Writes the answer of
// mesh_pipe.h to stdout.

#include <unistd.h>

#include <cstdio>
#include <new>

#include "mesh_pipe.h"

namespace {

constexpr unsigned Read_Seconds = 1;  // then the process ends: a reader that loops (small inputs take ms)

void Write_All(const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, std::size_t(bytes.size() - done));
        if (n <= 0) return;
        done += n;
    }
}

}  // namespace

// The importer's child has 4 GiB of address space; under AddressSanitizer, which cannot run with
// such a limit, these play its part: no single block above 1 GiB (new throws instead), and the
// process ends beyond 2 GiB resident.
extern "C" const char* __asan_default_options() {
    return "max_allocation_size_mb=1024:allocator_may_return_null=1:hard_rss_limit_mb=2048:detect_leaks=0";
}

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    ::alarm(Read_Seconds);
    QByteArray answer;
    try {
        Import_Options options;
        Import_Report report;
        answer = "R" + Pack(Read_Stage(argv[1], options, report));
    } catch (const Import_Error& e) {
        answer = QByteArray("E") + e.what();
    } catch (const std::bad_alloc&) {
        answer = "Eout of memory";
    }
    Write_All(answer);
    return 0;
}
