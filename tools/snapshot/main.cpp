// duomira-snapshot: pictures of the viewer into files, with no window and no display.
// Exit codes: 0 written; 1 a bad model, texture or output file (the window's message on stderr);
// 2 a usage error (a bad option, or a settings file that does not read).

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

int Write_Error(const QString& error) {
    std::fprintf(stderr, "duomira-snapshot: %s\n", error.toLocal8Bit().constData());
    return 1;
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
    QString write_error;
    if (!options.Save_Settings.empty() &&
        !Write_Text_File(Settings_Text(options.Picture), QString::fromStdString(options.Save_Settings),
                         write_error))
        return Write_Error(write_error);
    try {
        std::vector<Snapshot_Picture> written;  // for --json: the figures, without their images
        const bool all = Render_Pictures(options, [&](const Snapshot_Picture& p) {
            if (!Write_Picture(p.Image, QString::fromStdString(p.Path), options.File_Format, write_error))
                return false;
            if (options.Json) {
                written.push_back(p);
                written.back().Image = QImage();  // the report needs its size only
            } else if (options.Stats) {
                if (View_Count(options.Picture) > 1) std::printf("picture=%s\n", p.Path.c_str());
                std::printf("%s", Stats_Lines(p, options.Picture).c_str());
            }
            return true;
        });
        if (!all) return Write_Error(write_error);
        if (options.Json) std::printf("%s", Json_Report(options.Picture, written).c_str());
    } catch (const std::exception& fault) {  // an arithmetic fault in the frame, as the window reports it
        std::fprintf(stderr, "%s\n", fault.what());
        return 1;
    }
    return 0;
}
