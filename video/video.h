#pragma once
// Video and animation files from pictures, through FFmpeg's libraries (libavformat, libavcodec,
// libswscale), written into memory so the caller writes the file as it writes every other:
//   Video_File video;
//   Start_Video(video, shape, error)       the container, the H.264 encoder, the stereo tags
//   Add_Video_Frame(video, image, error)   each picture in turn, all of the shape's size
//   Finish_Video(video, bytes, error)      the encoder drained; the whole file's bytes
//   Animated_Png_Bytes(images, fps, bytes, error)   an APNG that loops forever
// Errors: false with a message naming the step that failed and FFmpeg's reason. Qt Gui only
// (QImage); no window.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <memory>
#include <vector>

enum class Video_Container { Mp4, Matroska };

struct Video_Shape {
    Video_Container Container = Video_Container::Mp4;
    int Width = 0, Height = 0;  // pixels, both even (the 4:2:0 chroma halves them)
    int Fps = 24;
    // The left eye on the left half, the right on the right: tagged in the stream (the
    // container's stereo mode box or element) and in every frame (the H.264 frame packing
    // message), so that players, 3D TVs and headsets split it without being told.
    bool Side_By_Side = true;
};

struct Video_State;  // FFmpeg's contexts, freed with the Video_File

struct Video_File {
    std::unique_ptr<Video_State> State;
    Video_File();
    ~Video_File();
};

// The container for a file name: .mkv is Matroska, .mp4 and .m4v MP4; false for any other.
bool Video_Container_For(const QString& path, Video_Container& container);

bool Start_Video(Video_File& video, const Video_Shape& shape, QString& error);
bool Add_Video_Frame(Video_File& video, const QImage& image, QString& error);
bool Finish_Video(Video_File& video, QByteArray& bytes, QString& error);

// Every image one frame, shown 1/fps seconds each, the animation repeated without end;
// lossless, so each frame decodes to its image exactly. All images of one size.
bool Animated_Png_Bytes(const std::vector<QImage>& images, int fps, QByteArray& bytes, QString& error);
