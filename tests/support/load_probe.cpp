// A separate process for measuring one load: the peak memory a hostile file adds and the time
// it takes, free of whatever the test process itself has touched.
//   load_probe <program dir> model <file.def>     Load_Model of Models/<file.def>
//   load_probe <program dir> texture <name>       Load_Texture of Textures/<name>
// First a warm-up load of a good file (Models/Warm.def, Textures/Warm.png) so that libraries,
// plug-ins and caches are in place; then the high-water mark of the resident set is taken, the
// load runs, and one line goes to stdout:
//   <outcome> growth_kb=<peak RSS after minus before>
// where <outcome> is "loads" or the message the load ended with.

#include <sys/resource.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "model/model_file.h"
#include "render/renderer.h"
#include "support/fake_host.h"

namespace {

long Peak_Rss_Kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string Outcome_Of(Fake_Host& host, const std::function<void()>& load) {
    host.Shown_Messages.clear();
    try {
        load();
    } catch (const Process_Ended&) {
        return host.Messages().empty() ? "ended without a message" : host.Messages().front();
    }
    return host.Messages().empty() ? "loads" : "loads after a message";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "model") != 0 && std::strcmp(argv[2], "texture") != 0)) {
        std::fprintf(stderr, "usage: load_probe <program dir> model|texture <name>\n");
        return 2;
    }
    const bool model = std::strcmp(argv[2], "model") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Fake_Host host(argv[1]);
    auto scene = std::make_unique<Scene>();
    Renderer renderer{};
    Init_Direct3D_Offscreen(renderer, 64, 64);

    const auto load = [&](const std::string& name) {
        return [&, name] {
            if (model)
                Load_Model(*scene, argv[1], name, [](const std::string&) {});
            else
                Load_Texture(renderer, argv[1], name);
        };
    };
    const std::string warm = Outcome_Of(host, load(model ? "Warm.def" : "Warm.png"));
    if (warm != "loads") {
        std::fprintf(stderr, "load_probe: the warm-up load failed: %s\n", warm.c_str());
        return 2;
    }
    const long before = Peak_Rss_Kb();
    const std::string outcome = Outcome_Of(host, load(argv[3]));
    std::printf("%s growth_kb=%ld\n", outcome.c_str(), Peak_Rss_Kb() - before);
    return 0;
}
