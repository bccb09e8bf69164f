// duomira-thumbnailer: a square PNG of a model file for the file manager, as a thumbnailer entry
// runs it (duomira-thumbnailer --size %s %i %o).
// Exit codes: 0 written; 1 a file that does not open, or an output that cannot be written
// (the reason on stderr, no file made); 2 a usage error.

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "model/host.h"
#include "thumbnail.h"

namespace {

Message_Answer Print_Message(const std::string& text, Message_Buttons) {
    std::fprintf(stderr, "duomira-thumbnailer: %s\n", text.c_str());
    return Message_Answer::Ok;
}

// The end of the process becomes an exception, so that a private import's folder is removed on
// the way out instead of being left in the temporary folder.
struct Process_End {
    int Code;
};
[[noreturn]] void Throw_End(int code) {
    throw Process_End{code};
}

int Render_And_Write(const Thumbnail_Options& options) {
    QImage eye;
    Render_Pictures(Thumbnail_Snapshot(options), [&](const Snapshot_Picture& p) {
        eye = p.Image;
        return true;
    });
    QString error;
    if (Write_Picture(Square_Thumbnail(eye, options.Size), QString::fromStdString(options.Output), "PNG", error))
        return 0;
    std::fprintf(stderr, "duomira-thumbnailer: %s\n", error.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    Thumbnail_Options options;
    std::string error;
    if (!Parse_Thumbnail_Options({argv + 1, argv + argc}, options, error)) {
        std::fprintf(stderr, "duomira-thumbnailer: %s\n%s\n", error.c_str(), Thumbnail_Usage().c_str());
        return 2;
    }
    if (options.Help) {
        std::printf("%s\n%s\n", Thumbnail_Usage().c_str(),
                    "Draws one eye's image of INPUT (a .def file or any 3D file duomira-import reads) as a\n"
                    "square PNG of N x N pixels (default 256). Imports already in the cache are read from it;\n"
                    "nothing but OUTPUT is written.");
        return 0;
    }
    QCoreApplication app(argc, argv);  // image format plugins, the program's directory
    The_Host().Program_Dir = QCoreApplication::applicationDirPath().toStdString();
    The_Host().Message_Box = Print_Message;
    The_Host().End_Process = Throw_End;
    try {
        return Render_And_Write(options);
    } catch (const Process_End& end) {
        return end.Code;
    } catch (const std::exception& fault) {  // an arithmetic fault in the frame
        std::fprintf(stderr, "duomira-thumbnailer: %s\n", fault.what());
        return 1;
    }
}
