#pragma once
// Inside video/: FFmpeg's libraries, opened at the first video or animation rather than linked
// into every program. Linked, they and the codecs' libraries they bring in (about a hundred)
// were loaded and relocated at each start of each program, most of a still picture's process.
//   QString error;
//   if (!Open_Ffmpeg(error)) ...      once opened, stays open; false with the loader's reason
//   Ffmpeg().avcodec_open2(...)         each function the encoder calls, FFmpeg's own type
// The libraries are the ones the headers belong to, by their sonames (libavcodec.so.59 and so
// on), found as the system's loader finds any library. Nothing else of FFmpeg's is opened.

#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/stereo3d.h>
#include <libswscale/swscale.h>
}

// Every function of FFmpeg's the encoder calls, with the library it comes from.
#define DUOMIRA_FFMPEG_CALLS(X)                                                                  \
    X(Util, av_dict_free)                                                                        \
    X(Util, av_dict_set)                                                                         \
    X(Util, av_frame_alloc)                                                                      \
    X(Util, av_frame_free)                                                                       \
    X(Util, av_frame_get_buffer)                                                                 \
    X(Util, av_frame_make_writable)                                                              \
    X(Util, av_frame_remove_side_data)                                                           \
    X(Util, av_free)                                                                             \
    X(Util, av_freep)                                                                            \
    X(Util, av_log_set_level)                                                                    \
    X(Util, av_malloc)                                                                           \
    X(Util, av_opt_set)                                                                          \
    X(Util, av_stereo3d_alloc)                                                                   \
    X(Util, av_stereo3d_create_side_data)                                                        \
    X(Util, av_strerror)                                                                         \
    X(Codec, av_packet_alloc)                                                                    \
    X(Codec, av_packet_free)                                                                     \
    X(Codec, av_packet_rescale_ts)                                                               \
    X(Codec, avcodec_alloc_context3)                                                             \
    X(Codec, avcodec_find_encoder)                                                               \
    X(Codec, avcodec_find_encoder_by_name)                                                       \
    X(Codec, avcodec_free_context)                                                               \
    X(Codec, avcodec_open2)                                                                      \
    X(Codec, avcodec_parameters_from_context)                                                    \
    X(Codec, avcodec_receive_packet)                                                             \
    X(Codec, avcodec_send_frame)                                                                 \
    X(Format, av_interleaved_write_frame)                                                        \
    X(Format, av_stream_add_side_data)                                                           \
    X(Format, av_write_trailer)                                                                  \
    X(Format, avformat_alloc_output_context2)                                                    \
    X(Format, avformat_free_context)                                                             \
    X(Format, avformat_new_stream)                                                               \
    X(Format, avformat_write_header)                                                             \
    X(Format, avio_alloc_context)                                                                \
    X(Format, avio_context_free)                                                                 \
    X(Format, avio_flush)                                                                        \
    X(Scale, sws_freeContext)                                                                    \
    X(Scale, sws_getCachedContext)                                                               \
    X(Scale, sws_scale)

struct Ffmpeg_Calls {
#define DUOMIRA_FFMPEG_MEMBER(library, name) decltype(&::name) name = nullptr;
    DUOMIRA_FFMPEG_CALLS(DUOMIRA_FFMPEG_MEMBER)
#undef DUOMIRA_FFMPEG_MEMBER
};

bool Open_Ffmpeg(QString& error);
bool Ffmpeg_Open();
// Only once Open_Ffmpeg has returned true.
const Ffmpeg_Calls& Ffmpeg();
