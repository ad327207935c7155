#pragma once

// FFmpeg's libraries for the video writer, opened only when a video is written: loading them
// and the hundred libraries they bring costs a process about 35 ms, six times a whole run of
// the runner without a video.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <string>

namespace plonk {

// Each library's functions the writer calls, by name.
// clang-format off
#define PLONK_AVUTIL_FUNCTIONS(X) \
  X(av_frame_alloc) X(av_frame_free) X(av_frame_get_buffer) X(av_frame_make_writable) \
  X(av_channel_layout_default) X(av_channel_layout_copy) X(av_opt_set) X(av_strerror) \
  X(av_log_set_level) X(av_malloc) X(av_free)
#define PLONK_AVCODEC_FUNCTIONS(X) \
  X(avcodec_find_encoder_by_name) X(avcodec_find_encoder) X(avcodec_alloc_context3) \
  X(avcodec_open2) X(avcodec_free_context) X(avcodec_send_frame) X(avcodec_receive_packet) \
  X(avcodec_parameters_from_context) X(av_packet_alloc) X(av_packet_free) \
  X(av_packet_rescale_ts)
#define PLONK_AVFORMAT_FUNCTIONS(X) \
  X(avformat_alloc_output_context2) X(avformat_new_stream) X(avformat_write_header) \
  X(av_interleaved_write_frame) X(av_write_trailer) X(avformat_free_context) \
  X(avio_alloc_context) X(avio_context_free)
// clang-format on

struct FfmpegLibrary {
#define PLONK_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
  PLONK_AVUTIL_FUNCTIONS(PLONK_FFMPEG_POINTER)
  PLONK_AVCODEC_FUNCTIONS(PLONK_FFMPEG_POINTER)
  PLONK_AVFORMAT_FUNCTIONS(PLONK_FFMPEG_POINTER)
#undef PLONK_FFMPEG_POINTER
};

// The libraries of the versions the program was built with, opened once for the process;
// nullptr when they cannot be, with the reason in why ("libavcodec.so.59: cannot open ...").
const FfmpegLibrary* LoadFfmpeg(std::string& why);

}  // namespace plonk
