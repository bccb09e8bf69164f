// Full-detail mesh frames in bench_frame, at the high-DPI window's 1346 x 562:
//   BM_Mesh_Frame/<triangles>/<threads>            a bumpy sphere (generated here), textured,
//                            Gouraud, both eyes, through the mesh view on the fast device drawing
//                            on that many threads (0: as many as the process may use); counters:
//                            faults_per_frame, the page faults of the timed frames (a frame
//                            allocates nothing: 0)
//   BM_Llvmpipe_Mesh_Frame/<triangles>/<threads>   the same mesh and state drawn by llvmpipe with
//                            that many threads, in a child process of its own (llvmpipe reads
//                            LP_NUM_THREADS once per process); the child times each frame
//   BM_Mesh_Corners/<triangles>/<threads>          the frame's corner passes alone (both eyes'
//                            corners of every vertex, nothing drawn), on that many threads
//   BM_Mesh_Corners_Flat/<triangles>/<threads>     the same, lit flat: each triangle's colour from
//                            its face normal, worked at the frame
//   BM_Corner_Floor/<triangles>/<threads>          what the corner passes must at least move: every
//                            corner written whole, then each one's screen position rewritten
//   BM_Mesh_View_Memory/<triangles>                what the loaded view holds: its arrays and
//                            device buffers per triangle, and the process's resident growth
//   BM_Mesh_Floor/<triangles>                      the memory floor: the mesh's arrays read once
//                            per eye, the surface's colour and depth written once, on one thread
// Quote every figure as a ratio to another from the same run (bench/README.md).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "llvmpipe_mesh_frame.h"
#include "mesh_view/mesh_view.h"
#include "render/device.h"
#include "render/draw_queue.h"
#include "render/renderer.h"
#include "view/view.h"

namespace {

constexpr View_Surface Surface{2 * Window_Surface.Picture_Width, 2 * Window_Surface.Picture_Height,
                               2 * Reference_Screen_Width};

// rows x 2 rows quads, two triangles each: 4 rows^2 triangles.
int Rows_For(std::int64_t triangles) {
    return int(std::lround(std::sqrt(double(triangles) / 4.0)));
}

constexpr double Radius = 110.0;

// A sphere of radius about 110 model units (it fills most of each eye's height) with bumps on it, so that
// lighting and depth vary from triangle to triangle; normals are the vertices' triangles' own,
// summed by area. The texture goes once around.
Mesh Bumpy_Sphere(int rows) {
    const int columns = 2 * rows;
    Mesh m;
    for (int i = 0; i <= rows; ++i)
        for (int j = 0; j <= columns; ++j) {
            const double theta = std::numbers::pi * i / rows, phi = 2.0 * std::numbers::pi * j / columns;
            const double r = Radius * (1.0 + 0.04 * std::sin(9 * theta) * std::cos(9 * phi));
            m.Positions.insert(m.Positions.end(), {float(r * std::sin(theta) * std::cos(phi)),
                                                   float(r * std::cos(theta)),
                                                   float(r * std::sin(theta) * std::sin(phi))});
            m.Tex_Coords.insert(m.Tex_Coords.end(), {float(j) / columns, float(i) / rows});
            m.Colors.push_back(0x00E0C0A0u);
        }
    const auto at = [columns](int i, int j) { return std::uint32_t(i * (columns + 1) + j); };
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            m.Indices.insert(m.Indices.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j),
                                               at(i + 1, j + 1), at(i, j + 1)});
    std::vector<double> n(m.Positions.size(), 0.0);
    const float* p = m.Positions.data();
    for (std::size_t t = 0; t < m.Indices.size(); t += 3) {
        const std::uint32_t a = m.Indices[t], b = m.Indices[t + 1], c = m.Indices[t + 2];
        double e1[3], e2[3];
        for (int k = 0; k < 3; ++k) e1[k] = p[3 * b + k] - p[3 * a + k], e2[k] = p[3 * c + k] - p[3 * a + k];
        const double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                 e1[0] * e2[1] - e1[1] * e2[0]};
        for (std::uint32_t v : {a, b, c})
            for (int k = 0; k < 3; ++k) n[3 * std::size_t(v) + k] += cross[k];
    }
    m.Normals.resize(n.size());
    for (std::size_t v = 0; v < n.size(); v += 3) {
        // A pole's last copy touches only triangles without area: it points outwards.
        if (n[v] == 0.0 && n[v + 1] == 0.0 && n[v + 2] == 0.0)
            for (int k = 0; k < 3; ++k) n[v + k] = m.Positions[v + k];
        const double length = std::sqrt(n[v] * n[v] + n[v + 1] * n[v + 1] + n[v + 2] * n[v + 2]);
        for (int k = 0; k < 3; ++k) m.Normals[v + k] = float(n[v + k] / length);
    }
    m.Texture_Name = "Sphere.png";
    return m;
}

// The window's start-up on the high-DPI surface, lit, Gouraud, textured; the mesh turned a little
// so that its poles are not square to the eyes.
void Set_Up_Mesh_Scene(Scene& scene) {
    View_Controls controls = Start_Up_View(scene, Surface);
    Set_Lighting(scene, controls, true);
    Set_Gouraud(scene, controls, true);
    Set_Texture(scene, controls, true);
}

constexpr float Turn_X = 0.35f, Turn_Y = 0.6f;

std::size_t Covered_Pixels(const std::vector<std::uint32_t>& pixels) {
    std::size_t n = 0;
    for (std::uint32_t p : pixels) n += (p & 0xFFFFFFu) != 0;
    return n;
}

struct Mesh_Frame_Setup {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Renderer renderer{};
    Mesh_View view;
    std::string error;

    Mesh_Frame_Setup(std::int64_t triangles, int threads) {
        Set_Up_Mesh_Scene(*scene);
        Init_Direct3D_Offscreen(renderer, Surface.Picture_Width, Surface.Picture_Height, D3DDEVTYPE_HAL);
        Set_Draw_Threads(*renderer.Device, threads > 0 ? threads : Fast_Device_Threads());
        Load_Texture(renderer, DUOMIRA_PROGRAM_DIR, "Sphere.png");
        const Mesh mesh = Bumpy_Sphere(Rows_For(triangles));
        if (!Check_Mesh(mesh, error)) return;
        if (Load_Mesh_View(view, mesh, renderer) != D3D_OK) error = "load";
        Turn_Mesh(view, Turn_X, Turn_Y, 0.0f);
    }
};

long Page_Faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

void BM_Mesh_Frame(benchmark::State& state, std::int64_t triangles, int threads) {
    Mesh_Frame_Setup f(triangles, threads);
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    // The first frame faults in the device's fresh buffers; llvmpipe's child draws its first
    // frame untimed too, so both sides time frames as the window draws them while turning.
    Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
    const long faults_before = Page_Faults();
    for (auto _ : state) {
        Draw_Mesh_Scene(*f.scene, f.view, f.renderer);
        benchmark::ClobberMemory();
    }
    state.counters["faults_per_frame"] = double(Page_Faults() - faults_before) / double(state.iterations());
    state.counters["threads"] = Draw_Threads(*f.renderer.Device->Queue);
    state.counters["drawn"] = double(f.view.Drawn);
    state.counters["pixels"] = double(Covered_Pixels(f.renderer.Device->Target.Pixels));
}

void BM_Mesh_Corners(benchmark::State& state, std::int64_t triangles, int threads, bool flat) {
    Mesh_Frame_Setup f(triangles, threads);
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    f.scene->Gouraud_Selected = !flat;
    for (auto _ : state) {
        if (!Write_Mesh_Corners(*f.scene, f.view, f.renderer)) return state.SkipWithError("lock");
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = Draw_Threads(*f.renderer.Device->Queue);
    state.counters["vertices"] = double(f.view.Vertices);
}

void BM_Corner_Floor(benchmark::State& state, std::int64_t triangles, int threads) {
    Mesh_Frame_Setup f(triangles, threads);
    if (!f.error.empty()) return state.SkipWithError(f.error.c_str());
    IDirect3DDevice8& device = *f.renderer.Device;
    const std::uint64_t count = std::uint64_t(f.view.Vertices) * (f.view.Two_Sided ? 2 : 1);
    for (auto _ : state) {
        void* data = nullptr;
        if (Lock(*f.view.Corners, 0, 0, &data, D3DLOCK_DISCARD) != D3D_OK) return state.SkipWithError("lock");
        auto* corners = static_cast<Lit_Vertex*>(data);
        const float seed = float(state.iterations());
        auto whole = [&](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t i = first; i < end; ++i) corners[i] = {seed, seed, seed, seed, 0, 0, seed, seed};
        };
        auto place = [&](std::uint64_t first, std::uint64_t end) {
            for (std::uint64_t i = first; i < end; ++i) corners[i].sx = corners[i].sy = seed + 1;
        };
        Share_Work(device, count, whole);
        Share_Work(device, count, place);
        Unlock(*f.view.Corners);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = Draw_Threads(*device.Queue);
    state.SetBytesProcessed(std::int64_t(state.iterations() * count * (sizeof(Lit_Vertex) * 3)));
}

template <class T>
double Held(const std::vector<T>& v) {
    return double(v.capacity() * sizeof(T));
}

// The view's own arrays and device buffers, levels included (a level not drawn yet holds its
// triangles alone).
double View_Bytes(const Mesh_View& view) {
    const double sides = view.Two_Sided ? 2 : 1;
    double bytes = Held(view.Positions.Floats) + Held(view.Normals.Floats) + Held(view.Colors) + Held(view.Tex_Coords) +
                   Held(view.Copy_Of) + Held(view.First_Copy) + Held(view.Level_Source) + sides * view.Vertices * sizeof(Lit_Vertex) +
                   sides * double(view.Triangles) * 3 * sizeof(std::uint32_t);
    for (const Mesh_View& level : view.Levels) bytes += View_Bytes(level);
    return bytes;
}

double Resident_Bytes() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// One load a round, timed; the counters are per triangle of the mesh.
void BM_Mesh_View_Memory(benchmark::State& state, std::int64_t triangles) {
    Mesh_Frame_Setup f(1000, 1);
    const Mesh mesh = Bumpy_Sphere(Rows_For(triangles));
    double growth = 0, held = 0, vertices = 0;
    for (auto _ : state) {
        f.view = Mesh_View{};  // the small mesh's buffers go; the device keeps its depth surface
        const double before = Resident_Bytes();
        if (Load_Mesh_View(f.view, mesh, f.renderer) != D3D_OK) return state.SkipWithError("load");
        growth = Resident_Bytes() - before;
        held = View_Bytes(f.view);
        vertices = f.view.Vertices;
    }
    const double n = double(Triangle_Count(mesh));
    state.counters["held_per_triangle"] = held / n;
    state.counters["resident_growth_per_triangle"] = growth / n;
    state.counters["drawn_vertices_per_triangle"] = vertices / n;
}

// The floor: what any frame of this mesh must at least move through memory.
void BM_Mesh_Floor(benchmark::State& state, std::int64_t triangles) {
    const Mesh mesh = Bumpy_Sphere(Rows_For(triangles));
    std::vector<std::uint32_t> color(std::size_t(Surface.Picture_Width) * Surface.Picture_Height);
    std::vector<float> depth(color.size());
    const auto sum = [](const auto& v) {
        std::uint32_t s = 0;
        const auto* words = reinterpret_cast<const std::uint32_t*>(v.data());
        const std::size_t n = v.size() * sizeof(v[0]) / 4;
        for (std::size_t i = 0; i < n; ++i) s += words[i];
        return s;
    };
    std::uint32_t seen = 0;
    for (auto _ : state) {
        for (int eye = 0; eye < Eye_Count; ++eye)
            seen += sum(mesh.Positions) + sum(mesh.Normals) + sum(mesh.Tex_Coords) + sum(mesh.Colors) +
                    sum(mesh.Indices);
        std::fill(color.begin(), color.end(), 0xFF000000u | seen);
        std::fill(depth.begin(), depth.end(), 0.0f);
        benchmark::DoNotOptimize(seen);
        benchmark::ClobberMemory();
    }
    const double bytes = double(mesh.Positions.size() * 4 + mesh.Normals.size() * 4 +
                                mesh.Tex_Coords.size() * 4 + mesh.Colors.size() * 4 + mesh.Indices.size() * 4);
    state.counters["mesh_MB"] = bytes / 1e6;
    state.SetBytesProcessed(std::int64_t(state.iterations() * (2 * bytes + 8.0 * double(color.size()))));
}

// ---- llvmpipe in a child process ---------------------------------------------------------------
// The parent runs this same program again with DUOMIRA_LLVMPIPE_CHILD="triangles read-fd write-fd"
// and LP_NUM_THREADS in its environment, and only the child's benchmark below; the child answers
// each byte it reads with one frame's time in seconds (a double), and first with its renderer's
// name and the frame's covered pixels.

bool Write_All(int fd, const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        const ssize_t k = write(fd, p, n);
        if (k <= 0) return false;
        p += k, n -= std::size_t(k);
    }
    return true;
}

bool Read_All(int fd, void* data, std::size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
        const ssize_t k = read(fd, p, n);
        if (k <= 0) return false;
        p += k, n -= std::size_t(k);
    }
    return true;
}

void Serve_Llvmpipe_Frames(std::int64_t triangles, int in, int out) {
    const Mesh mesh = Bumpy_Sphere(Rows_For(triangles));
    auto scene = std::make_unique<Scene>();
    Set_Up_Mesh_Scene(*scene);
    Renderer texture_holder{};
    Init_Direct3D_Offscreen(texture_holder, 8, 8, D3DDEVTYPE_REF);
    Load_Texture(texture_holder, DUOMIRA_PROGRAM_DIR, "Sphere.png");
    Matrix3 turn;  // as Turn_Mesh turns a view just loaded
    Matrix_Identity(turn);
    Matrix_Multiply(turn, Rotation_Matrix(Turn_X, Turn_Y, 0.0f), turn);
    Llvmpipe_Mesh_Frame gl(Surface.Picture_Width, Surface.Picture_Height, texture_holder.Texture.get());
    gl.Draw(*scene, mesh, turn);  // shaders compiled on the first draw: not part of a frame
    const std::string name = gl.Renderer();
    const std::uint64_t header[2] = {name.size(), Covered_Pixels(gl.Pixels())};
    if (!Write_All(out, header, sizeof header) || !Write_All(out, name.data(), name.size())) return;
    char asked = 0;
    while (Read_All(in, &asked, 1)) {
        const auto start = std::chrono::steady_clock::now();
        gl.Draw(*scene, mesh, turn);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!Write_All(out, &seconds, sizeof seconds)) return;
    }
}

void BM_Llvmpipe_Mesh_Child(benchmark::State& state) {
    const char* child = std::getenv("DUOMIRA_LLVMPIPE_CHILD");
    if (child == nullptr) return state.SkipWithError("run by BM_Llvmpipe_Mesh_Frame only");
    long long triangles = 0;
    int in = -1, out = -1;
    if (std::sscanf(child, "%lld %d %d", &triangles, &in, &out) == 3) Serve_Llvmpipe_Frames(triangles, in, out);
    _exit(0);
}

struct Llvmpipe_Child {
    pid_t Pid = -1;
    int To = -1, From = -1;

    Llvmpipe_Child(std::int64_t triangles, int threads) {
        int down[2], up[2];
        if (pipe2(down, O_CLOEXEC) != 0) return;
        if (pipe2(up, O_CLOEXEC) != 0) return;
        // Everything the child's exec needs is made before the fork.
        const std::string child = "DUOMIRA_LLVMPIPE_CHILD=" + std::to_string(triangles) + " " +
                                 std::to_string(down[0]) + " " + std::to_string(up[1]);
        const std::string lp = "LP_NUM_THREADS=" + std::to_string(threads > 1 ? threads : 0);
        std::vector<std::string> env_text{child, lp, "GALLIUM_DRIVER=llvmpipe"};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "LP_NUM_THREADS=", 15) != 0 && std::strncmp(*e, "DUOMIRA_LLVMPIPE_CHILD=", 23) != 0)
                env_text.emplace_back(*e);
        std::vector<char*> env;
        for (std::string& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        std::string filter = "--benchmark_filter=^BM_Llvmpipe_Mesh_Child$";
        char self[] = "/proc/self/exe";
        char* argv[] = {self, filter.data(), nullptr};
        const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);  // the child's own report
        Pid = fork();
        if (Pid == 0) {
            if (quiet >= 0) dup2(quiet, STDOUT_FILENO), dup2(quiet, STDERR_FILENO);
            fcntl(down[0], F_SETFD, 0);
            fcntl(up[1], F_SETFD, 0);
            execve(self, argv, env.data());
            _exit(127);
        }
        if (quiet >= 0) close(quiet);
        close(down[0]), close(up[1]);
        To = down[1], From = up[0];
    }
    ~Llvmpipe_Child() {
        if (To >= 0) close(To);
        if (From >= 0) close(From);
        if (Pid > 0) waitpid(Pid, nullptr, 0);
    }
};

void BM_Llvmpipe_Mesh_Frame(benchmark::State& state, std::int64_t triangles, int threads) {
    const int n = threads > 0 ? threads : Fast_Device_Threads();
    Llvmpipe_Child child(triangles, n);
    std::uint64_t header[2] = {};
    if (child.Pid <= 0 || !Read_All(child.From, header, sizeof header) || header[0] > 4096)
        return state.SkipWithError("no llvmpipe child");
    std::string name(header[0], ' ');
    if (!Read_All(child.From, name.data(), name.size())) return state.SkipWithError("no llvmpipe child");
    state.SetLabel(name);
    for (auto _ : state) {
        double seconds = 0;
        const char ask = 'd';
        if (!Write_All(child.To, &ask, 1) || !Read_All(child.From, &seconds, sizeof seconds))
            return state.SkipWithError("llvmpipe child ended");
        state.SetIterationTime(seconds);
    }
    state.counters["threads"] = n;
    state.counters["pixels"] = double(header[1]);
}

const bool registered = [] {
    benchmark::RegisterBenchmark("BM_Llvmpipe_Mesh_Child", BM_Llvmpipe_Mesh_Child);
    for (const std::int64_t triangles : {100'000, 1'000'000, 4'000'000}) {
        const std::string size = std::to_string(triangles);
        for (const int threads : {1, 2, 3, 0}) {
            const std::string tail = size + "/" + std::to_string(threads);
            benchmark::RegisterBenchmark(("BM_Mesh_Frame/" + tail).c_str(), BM_Mesh_Frame, triangles, threads)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Mesh_Corners/" + tail).c_str(), BM_Mesh_Corners, triangles, threads,
                                         false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Mesh_Corners_Flat/" + tail).c_str(), BM_Mesh_Corners, triangles,
                                         threads, true)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Corner_Floor/" + tail).c_str(), BM_Corner_Floor, triangles, threads)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("BM_Llvmpipe_Mesh_Frame/" + tail).c_str(), BM_Llvmpipe_Mesh_Frame,
                                         triangles, threads)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime();
        }
        benchmark::RegisterBenchmark(("BM_Mesh_View_Memory/" + size).c_str(), BM_Mesh_View_Memory, triangles)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        benchmark::RegisterBenchmark(("BM_Mesh_Floor/" + size).c_str(), BM_Mesh_Floor, triangles)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
