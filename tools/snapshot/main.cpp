// duomira-snapshot: pictures of the viewer into files, with no window and no display.
// Exit codes: 0 written; 1 a bad model, texture or output file (the window's message on stderr);
// 2 a usage error (a bad option, or a settings file that does not read).

#include <QCoreApplication>
#include <cstdio>
#include <exception>

#include "model/host.h"
#include "snapshot.h"
#include "video/video.h"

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

// Every view of the run, one frame each, into the one video file OUT.
struct Video_Output {
    Video_File File;
    Video_Container Container = Video_Container::Mp4;
    int Fps = 24;
    bool Started = false;
};

bool Add_To_Video(Video_Output& video, const QImage& image, QString& error) {
    if (!video.Started) {
        video.Started = true;
        if (!Start_Video(video.File, {video.Container, image.width(), image.height(), video.Fps, true}, error))
            return false;
    }
    return Add_Video_Frame(video.File, image, error);
}

bool Finish_Video_File(Video_Output& video, const QString& path, QString& error) {
    QByteArray bytes;
    if (!Finish_Video(video.File, bytes, error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    return Write_File_Bytes(bytes, path, error);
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
    const bool video = Is_Video(options.Picture.Format);
    Video_Output video_out;
    video_out.Fps = options.Picture.Fps;
    // The options have checked the suffix: a video's names its container.
    if (video) Video_Container_For(QString::fromStdString(options.Output), video_out.Container);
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
            const QString path = QString::fromStdString(p.Path);
            if (video ? !Add_To_Video(video_out, p.Image, write_error)
                      : !Write_Picture_File(p.Image, path, options.Picture.Format, options.File_Format,
                                            write_error)) {
                if (video) write_error = "cannot write " + path + ": " + write_error;
                return false;
            }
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
        if (video && !Finish_Video_File(video_out, QString::fromStdString(options.Output), write_error))
            return Write_Error(write_error);
        if (options.Json) std::printf("%s", Json_Report(options.Picture, written).c_str());
    } catch (const std::exception& fault) {  // an arithmetic fault in the frame, as the window reports it
        std::fprintf(stderr, "%s\n", fault.what());
        return 1;
    }
    return 0;
}
