// H.264 video in MP4 or Matroska and animated PNG, encoded with FFmpeg's libraries into memory.

#include "video.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

#include "video/ffmpeg_calls.h"

namespace {

// ---- Output into memory ----------------------------------------------------------------------

// A seekable output in memory: the MP4 muxer goes back to fill in sizes once the data is known,
// the Matroska one to write its cues and duration.
struct Memory_Output {
    QByteArray Bytes;
    qint64 Position = 0;
};

int Write_Packet(void* opaque, std::uint8_t* data, int size) {
    auto* out = static_cast<Memory_Output*>(opaque);
    const qint64 end = out->Position + size;
    // Room doubles as the file grows, so a long video is not copied over and over.
    if (end > out->Bytes.capacity()) out->Bytes.reserve(std::max(end, 2 * out->Bytes.capacity()));
    if (end > out->Bytes.size()) out->Bytes.resize(end);
    std::memcpy(out->Bytes.data() + out->Position, data, size);
    out->Position = end;
    return size;
}

std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* out = static_cast<Memory_Output*>(opaque);
    if (whence == AVSEEK_SIZE) return out->Bytes.size();
    const qint64 base = (whence & 3) == SEEK_CUR ? out->Position : (whence & 3) == SEEK_END ? out->Bytes.size() : 0;
    if (base + offset < 0) return AVERROR(EINVAL);
    out->Position = base + offset;
    return out->Position;
}

QString Reason(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    Ffmpeg().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

bool Failed(QString& error, const QString& step, int code) {
    error = step + ": " + Reason(code);
    return false;
}

}  // namespace

// ---- The encoder's state ---------------------------------------------------------------------

struct Video_State {
    Memory_Output Output;
    AVFormatContext* Format = nullptr;
    AVCodecContext* Codec = nullptr;
    AVStream* Stream = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    SwsContext* Scaler = nullptr;
    AVPixelFormat Pixels = AV_PIX_FMT_YUV420P;
    bool Side_By_Side = false;
    bool Header_Written = false;
    std::int64_t Next_Pts = 0;

    ~Video_State() {
        if (!Ffmpeg_Open()) return;  // nothing of FFmpeg's was made
        Ffmpeg().sws_freeContext(Scaler);
        Ffmpeg().av_packet_free(&Packet);
        Ffmpeg().av_frame_free(&Frame);
        Ffmpeg().avcodec_free_context(&Codec);
        if (Format) {
            if (Format->pb) {
                Ffmpeg().av_freep(&Format->pb->buffer);
                Ffmpeg().avio_context_free(&Format->pb);
            }
            Ffmpeg().avformat_free_context(Format);
        }
    }
};

Video_File::Video_File() = default;
Video_File::~Video_File() = default;

namespace {

constexpr int Io_Buffer_Size = 1 << 16;

bool Open_Output(Video_State& v, const char* muxer, QString& error) {
    if (!Open_Ffmpeg(error)) return false;
    // The libraries' progress and statistics lines are no business of our users; their
    // errors come back as codes, which the messages here report.
    Ffmpeg().av_log_set_level(AV_LOG_ERROR);
    const int made = Ffmpeg().avformat_alloc_output_context2(&v.Format, nullptr, muxer, nullptr);
    if (made < 0) return Failed(error, QString("cannot make a %1 file").arg(muxer), made);
    auto* buffer = static_cast<unsigned char*>(Ffmpeg().av_malloc(Io_Buffer_Size));
    v.Format->pb = Ffmpeg().avio_alloc_context(buffer, Io_Buffer_Size, 1, &v.Output, nullptr, Write_Packet, Seek);
    if (!v.Format->pb) {
        Ffmpeg().av_free(buffer);
        return Failed(error, "cannot make the output", AVERROR(ENOMEM));
    }
    v.Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    return true;
}

// libx264 when Debian's libavcodec has it (it does), any other H.264 encoder otherwise.
const AVCodec* H264_Encoder() {
    const AVCodec* codec = Ffmpeg().avcodec_find_encoder_by_name("libx264");
    return codec ? codec : Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_H264);
}

bool Open_Encoder(Video_State& v, const AVCodec* codec, int width, int height, int fps, QString& error) {
    if (!codec) return Failed(error, "no encoder for the video", AVERROR_ENCODER_NOT_FOUND);
    v.Codec = Ffmpeg().avcodec_alloc_context3(codec);
    v.Codec->width = width;
    v.Codec->height = height;
    v.Codec->time_base = {1, fps};
    v.Codec->framerate = {fps, 1};
    v.Codec->pix_fmt = v.Pixels;
    if (v.Pixels == AV_PIX_FMT_YUV420P) {
        // What swscale's RGB to YUV conversion produces: BT.601 weights, limited range.
        v.Codec->colorspace = AVCOL_SPC_SMPTE170M;
        v.Codec->color_range = AVCOL_RANGE_MPEG;
        v.Codec->gop_size = fps;
        // Visually lossless at a modest size, and a preset that keeps a turntable quick.
        Ffmpeg().av_opt_set(v.Codec->priv_data, "preset", "fast", 0);
        Ffmpeg().av_opt_set(v.Codec->priv_data, "crf", "18", 0);
    }
    if (v.Format->oformat->flags & AVFMT_GLOBALHEADER) v.Codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = Ffmpeg().avcodec_open2(v.Codec, codec, nullptr);
    if (opened < 0) return Failed(error, "cannot open the encoder", opened);
    v.Stream = Ffmpeg().avformat_new_stream(v.Format, nullptr);
    if (!v.Stream) return Failed(error, "cannot add the video stream", AVERROR(ENOMEM));
    v.Stream->time_base = v.Codec->time_base;
    v.Stream->avg_frame_rate = v.Codec->framerate;
    const int copied = Ffmpeg().avcodec_parameters_from_context(v.Stream->codecpar, v.Codec);
    if (copied < 0) return Failed(error, "cannot set the stream", copied);
    v.Frame = Ffmpeg().av_frame_alloc();
    v.Packet = Ffmpeg().av_packet_alloc();
    v.Frame->format = v.Pixels;
    v.Frame->width = width;
    v.Frame->height = height;
    const int buffer = Ffmpeg().av_frame_get_buffer(v.Frame, 0);
    if (buffer < 0) return Failed(error, "cannot hold a frame", buffer);
    return true;
}

// The stream's stereo layout: Matroska's StereoMode element, MP4's stereo video box (written
// only when unofficial extensions are allowed, as it is not in the ISO base format).
bool Tag_Side_By_Side(Video_State& v, QString& error) {
    const std::size_t size = sizeof(AVStereo3D);  // the size the library's own allocation has
    AVStereo3D* stereo = Ffmpeg().av_stereo3d_alloc();
    if (!stereo) return Failed(error, "cannot tag the stereo layout", AVERROR(ENOMEM));
    stereo->type = AV_STEREO3D_SIDEBYSIDE;  // flags 0: the left eye's view on the left
    const int added = Ffmpeg().av_stream_add_side_data(v.Stream, AV_PKT_DATA_STEREO3D,
                                              reinterpret_cast<std::uint8_t*>(stereo), size);
    if (added < 0) {
        Ffmpeg().av_free(stereo);
        return Failed(error, "cannot tag the stereo layout", added);
    }
    v.Format->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
    return true;
}

bool Write_Header(Video_State& v, AVDictionary* options, QString& error) {
    const int written = Ffmpeg().avformat_write_header(v.Format, &options);
    Ffmpeg().av_dict_free(&options);
    if (written < 0) return Failed(error, "cannot start the file", written);
    v.Header_Written = true;
    return true;
}

// Sends one frame (nullptr: the end) and writes every packet the encoder has ready.
bool Encode(Video_State& v, const AVFrame* frame, QString& error) {
    int sent = Ffmpeg().avcodec_send_frame(v.Codec, frame);
    if (sent < 0) return Failed(error, "cannot encode a frame", sent);
    for (;;) {
        const int got = Ffmpeg().avcodec_receive_packet(v.Codec, v.Packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
        if (got < 0) return Failed(error, "cannot encode a frame", got);
        Ffmpeg().av_packet_rescale_ts(v.Packet, v.Codec->time_base, v.Stream->time_base);
        v.Packet->stream_index = v.Stream->index;
        const int written = Ffmpeg().av_interleaved_write_frame(v.Format, v.Packet);
        if (written < 0) return Failed(error, "cannot write a frame", written);
    }
}

bool Finish(Video_State& v, QByteArray& bytes, QString& error) {
    if (!Encode(v, nullptr, error)) return false;
    const int ended = Ffmpeg().av_write_trailer(v.Format);
    if (ended < 0) return Failed(error, "cannot end the file", ended);
    Ffmpeg().avio_flush(v.Format->pb);
    bytes = v.Output.Bytes;
    return true;
}

// The image's RGB bytes into the frame as they are: the PNG frames are lossless.
void Copy_Rgb24(const QImage& image, AVFrame* frame) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(frame->data[0] + std::size_t(y) * frame->linesize[0], rgb.constScanLine(y),
                    std::size_t(rgb.width()) * 3);
}

bool Convert_To_Yuv(Video_State& v, const QImage& image, QString& error) {
    const QImage bgra = image.convertToFormat(QImage::Format_RGB32);  // B, G, R, 255 in memory
    v.Scaler = Ffmpeg().sws_getCachedContext(v.Scaler, bgra.width(), bgra.height(), AV_PIX_FMT_BGRA, v.Frame->width,
                                    v.Frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr,
                                    nullptr);
    if (!v.Scaler) return Failed(error, "cannot convert the picture", AVERROR(EINVAL));
    const std::uint8_t* source[1] = {bgra.constBits()};
    const int stride[1] = {static_cast<int>(bgra.bytesPerLine())};
    Ffmpeg().sws_scale(v.Scaler, source, stride, 0, bgra.height(), v.Frame->data, v.Frame->linesize);
    return true;
}

bool Add_Frame(Video_State& v, const QImage& image, QString& error) {
    if (image.width() != v.Frame->width || image.height() != v.Frame->height) {
        error = QString("a %1 x %2 picture in a %3 x %4 video")
                    .arg(image.width())
                    .arg(image.height())
                    .arg(v.Frame->width)
                    .arg(v.Frame->height);
        return false;
    }
    const int writable = Ffmpeg().av_frame_make_writable(v.Frame);
    if (writable < 0) return Failed(error, "cannot hold a frame", writable);
    if (v.Pixels == AV_PIX_FMT_RGB24) {
        Copy_Rgb24(image, v.Frame);
    } else if (!Convert_To_Yuv(v, image, error)) {
        return false;
    }
    // In every frame as well, where the H.264 encoder turns it into the frame packing message.
    Ffmpeg().av_frame_remove_side_data(v.Frame, AV_FRAME_DATA_STEREO3D);
    if (v.Side_By_Side) {
        AVStereo3D* stereo = Ffmpeg().av_stereo3d_create_side_data(v.Frame);
        if (!stereo) return Failed(error, "cannot tag the stereo layout", AVERROR(ENOMEM));
        stereo->type = AV_STEREO3D_SIDEBYSIDE;
    }
    v.Frame->pts = v.Next_Pts++;
    return Encode(v, v.Frame, error);
}

}  // namespace

bool Video_Container_For(const QString& path, Video_Container& container) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == "mkv") {
        container = Video_Container::Matroska;
        return true;
    }
    if (suffix == "mp4" || suffix == "m4v") {
        container = Video_Container::Mp4;
        return true;
    }
    return false;
}

bool Start_Video(Video_File& video, const Video_Shape& shape, QString& error) {
    if (shape.Width <= 0 || shape.Height <= 0 || shape.Width % 2 || shape.Height % 2 || shape.Fps <= 0) {
        error = QString("cannot make a %1 x %2 video at %3 frames a second")
                    .arg(shape.Width)
                    .arg(shape.Height)
                    .arg(shape.Fps);
        return false;
    }
    video.State = std::make_unique<Video_State>();
    Video_State& v = *video.State;
    v.Side_By_Side = shape.Side_By_Side;
    const char* muxer = shape.Container == Video_Container::Matroska ? "matroska" : "mp4";
    if (!Open_Output(v, muxer, error) || !Open_Encoder(v, H264_Encoder(), shape.Width, shape.Height, shape.Fps, error))
        return false;
    if (shape.Side_By_Side && !Tag_Side_By_Side(v, error)) return false;
    return Write_Header(v, nullptr, error);
}

bool Add_Video_Frame(Video_File& video, const QImage& image, QString& error) {
    if (!video.State || !video.State->Header_Written) {
        error = "the video was not started";
        return false;
    }
    return Add_Frame(*video.State, image, error);
}

bool Finish_Video(Video_File& video, QByteArray& bytes, QString& error) {
    if (!video.State || !video.State->Header_Written) {
        error = "the video was not started";
        return false;
    }
    const bool done = Finish(*video.State, bytes, error);
    video.State.reset();
    return done;
}

bool Animated_Png_Bytes(const std::vector<QImage>& images, int fps, QByteArray& bytes, QString& error) {
    if (images.empty() || images[0].isNull() || fps <= 0) {
        error = "nothing to animate";
        return false;
    }
    Video_State v;
    v.Pixels = AV_PIX_FMT_RGB24;
    if (!Open_Output(v, "apng", error) ||
        !Open_Encoder(v, Ffmpeg().avcodec_find_encoder(AV_CODEC_ID_APNG), images[0].width(), images[0].height(), fps, error))
        return false;
    AVDictionary* options = nullptr;
    Ffmpeg().av_dict_set(&options, "plays", "0", 0);  // 0: repeat without end
    if (!Write_Header(v, options, error)) return false;
    for (const QImage& image : images)
        if (!Add_Frame(v, image, error)) return false;
    return Finish(v, bytes, error);
}
