// duomira-snapshot: one frame of the viewer into a PNG, with no window and no display.
// Exit codes: 0 written; 1 a bad model, texture or output file (the window's message on stderr);
// 2 a usage error.

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "model/host.h"
#include "snapshot.h"

namespace {

Message_Answer Print_Message(const std::string& text, Message_Buttons) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return Message_Answer::Ok;
}

int Usage_Error(const std::string& error) {
    std::fprintf(stderr, "duomira-snapshot: %s\n%s\n", error.c_str(), Snapshot_Usage().c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Snapshot_Options options;
    std::string error;
    if (!Parse_Snapshot_Options(args, options, error)) return Usage_Error(error);
    if (options.Help) {
        std::printf("%s\n%s\n", Snapshot_Usage().c_str(), Snapshot_Model_Help);
        return 0;
    }
    QCoreApplication app(argc, argv);  // image format plugins, the program's directory
    The_Host().Program_Dir = QCoreApplication::applicationDirPath().toStdString();
    The_Host().Message_Box = Print_Message;
    try {
        Snapshot_Stats stats{};
        const QImage frame = Render_Snapshot(options, stats);
        if (!frame.save(QString::fromStdString(options.Output), "PNG")) {
            std::fprintf(stderr, "duomira-snapshot: cannot write %s\n", options.Output.c_str());
            return 1;
        }
        if (options.Stats) std::printf("%s\n", Stats_Line(stats).c_str());
    } catch (const std::exception& fault) {  // an arithmetic fault in the frame, as the window reports it
        std::fprintf(stderr, "%s\n", fault.what());
        return 1;
    }
    return 0;
}
