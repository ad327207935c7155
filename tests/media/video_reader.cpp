/*
 * Decodes a video file into plain data that tests can check, and measures how far a decoded
 * picture lies from the game screen it should show. Reading opens the file, then one decoder each
 * for picture and sound, and feeds packets to the decoder they belong to, emptying it after each
 * one. Pictures are counted as they come out, and those whose index was asked for are shrunk back
 * to one colour per game pixel. The two comparisons then work on such a shrunken picture and the
 * palette in video colours.
 */
#include "media/video_reader.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <vector>

namespace plonk::testing {
namespace {

// Owns its codec context and frees it on every way out of ReadVideo; freeing a null context does
// nothing.
struct Decoder {
  AVCodecContext* context = nullptr;
  int stream = -1;
  ~Decoder() { avcodec_free_context(&context); }
};

bool OpenDecoder(AVFormatContext* format, AVMediaType type, Decoder& decoder) {
  decoder.stream = av_find_best_stream(format, type, -1, -1, nullptr, 0);
  if (decoder.stream < 0) return false;
  const AVCodecParameters* parameters = format->streams[decoder.stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
  decoder.context = avcodec_alloc_context3(codec);
  return avcodec_parameters_to_context(decoder.context, parameters) >= 0 &&
         avcodec_open2(decoder.context, codec, nullptr) >= 0;
}

// Averages the inside of each block and leaves out its edge, where the codec blends neighbours.
// With blocks of 5 by 6, luma takes columns 1 to 3 of rows 1 to 4, so n is 12. Rows are found
// through linesize, which may be wider than the picture. Adding half the count before dividing
// rounds to nearest.
VideoScreen ScreenOf(const AVFrame& frame) {
  VideoScreen screen{};
  for (int gy = 0; gy < Screen::kHeight; ++gy) {
    for (int gx = 0; gx < Screen::kWidth; ++gx) {
      int y = 0, n = 0;
      for (int dy = 1; dy < kVideoScaleY - 1; ++dy) {
        for (int dx = 1; dx < kVideoScaleX - 1; ++dx, ++n)
          y += frame.data[0][(gy * kVideoScaleY + dy) * frame.linesize[0] + gx * kVideoScaleX + dx];
      }
      // The chroma columns whose two frame columns both lie in this game pixel.
      int u = 0, v = 0, m = 0;
      const int row = gy * kVideoScaleY / 2 + 1;
      // Chroma has half the columns, so one sample covers frame columns 2c and 2c + 1. Game pixel
      // 0 spans columns 0 to 4 and takes c = 0 and 1; pixel 1 spans 5 to 9 and takes 3 and 4.
      // Sample 2 straddles both and is skipped.
      for (int c = (gx * kVideoScaleX + 1) / 2; 2 * c + 1 < (gx + 1) * kVideoScaleX; ++c, ++m) {
        u += frame.data[1][row * frame.linesize[1] + c];
        v += frame.data[2][row * frame.linesize[2] + c];
      }
      screen[gy * Screen::kWidth + gx] = {static_cast<std::uint8_t>((y + n / 2) / n),
                                          static_cast<std::uint8_t>((u + m / 2) / m),
                                          static_cast<std::uint8_t>((v + m / 2) / m)};
    }
  }
  return screen;
}

}  // namespace

DecodedVideo ReadVideo(const std::filesystem::path& path, const std::set<std::int64_t>& keep) {
  DecodedVideo out;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
    out.error = "cannot open " + path.string();
    return out;
  }
  // Made only after a successful open, as a failed one leaves nothing to close. The decoders are
  // declared later, so they are freed before the file is closed.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
      format, [](AVFormatContext* f) { avformat_close_input(&f); });
  if (avformat_find_stream_info(format, nullptr) < 0) {
    out.error = "no stream info";
    return out;
  }
  Decoder video, audio;
  if (!OpenDecoder(format, AVMEDIA_TYPE_VIDEO, video) ||
      !OpenDecoder(format, AVMEDIA_TYPE_AUDIO, audio)) {
    out.error = "no video or no sound stream";
    return out;
  }
  const AVStream* videoStream = format->streams[video.stream];
  out.videoCodec = avcodec_get_name(videoStream->codecpar->codec_id);
  out.audioCodec = avcodec_get_name(format->streams[audio.stream]->codecpar->codec_id);
  out.width = videoStream->codecpar->width;
  out.height = videoStream->codecpar->height;
  out.pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(videoStream->codecpar->format));
  out.rateNum = videoStream->avg_frame_rate.num;
  out.rateDen = videoStream->avg_frame_rate.den;
  out.sampleRate = audio.context->sample_rate;
  out.channels = audio.context->ch_layout.nb_channels;

  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  // Takes out frames until the decoder wants more input or has ended. It uses out.channels, which
  // must be set before the first call.
  const auto drain = [&](Decoder& decoder) {
    while (avcodec_receive_frame(decoder.context, frame) >= 0) {
      if (&decoder == &video) {
        const AVRational perFrame = av_inv_q(videoStream->avg_frame_rate);
        // Turns the time stamp into a frame number: at 60 frames a second, 512 in units of 1/15360
        // s is 1/30 s, or frame 2.
        out.pts.push_back(av_rescale_q(frame->pts, videoStream->time_base, perFrame));
        if (keep.count(out.frames) != 0) out.kept[out.frames] = ScreenOf(*frame);
        ++out.frames;
      } else if (frame->format == AV_SAMPLE_FMT_FLTP || frame->format == AV_SAMPLE_FMT_FLT) {
        const auto* samples = reinterpret_cast<const float*>(frame->data[0]);
        // Interleaved samples need a step of the channel count to stay on the first channel;
        // planar ones have that channel alone in data[0].
        const int step = frame->format == AV_SAMPLE_FMT_FLT ? out.channels : 1;
        for (int i = 0; i < frame->nb_samples; ++i)
          out.sound.push_back(samples[i * step]);
      }
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(format, packet) >= 0) {
    Decoder* decoder = packet->stream_index == video.stream   ? &video
                       : packet->stream_index == audio.stream ? &audio
                                                              : nullptr;
    if (decoder != nullptr && avcodec_send_packet(decoder->context, packet) >= 0) drain(*decoder);
    av_packet_unref(packet);
  }
  for (Decoder* decoder : {&video, &audio}) {
    // A null packet marks the end of input and makes the decoder release the frames it still
    // holds, which would otherwise be missing from the count.
    avcodec_send_packet(decoder->context, nullptr);
    drain(*decoder);
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  return out;
}

int WrongPixels(const VideoScreen& decoded, const Screen::Pixels& screen) {
  const auto& palette = VideoPalette();
  std::array<bool, 256> used{};
  for (std::uint8_t index : screen)
    used[index] = true;
  std::vector<int> colours;
  for (int c = 0; c < 256; ++c) {
    if (used[c]) colours.push_back(c);
  }
  // Most of a frame is a few colours: each decoded colour is looked up once.
  std::unordered_map<std::uint32_t, int> nearest;
  int wrong = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const Yuv8 colour = decoded[i];
    const std::uint32_t key = colour.y << 16 | colour.u << 8 | colour.v;
    auto found = nearest.find(key);
    if (found == nearest.end()) {
      int best = 0;
      int bestDistance = 1 << 30;
      for (int c : colours) {
        const int dy = palette[c].y - colour.y, du = palette[c].u - colour.u,
                  dv = palette[c].v - colour.v;
        const int distance = dy * dy + du * du + dv * dv;
        // On a tie the lowest palette index stays. The starting distance is above the largest
        // possible one, 3 * 255 * 255 = 195075, so the first colour is always taken.
        if (distance < bestDistance) {
          best = c;
          bestDistance = distance;
        }
      }
      found = nearest.emplace(key, best).first;
    }
    const Yuv8 want = palette[screen[i]], got = palette[found->second];
    // Compares colours, not indices, so two palette entries with the same video colour count as a
    // match.
    if (want.y != got.y || want.u != got.u || want.v != got.v) ++wrong;
  }
  return wrong;
}

int LargestError(const VideoScreen& decoded, const Screen::Pixels& screen) {
  const auto& palette = VideoPalette();
  int largest = 0;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const Yuv8 want = palette[screen[i]], got = decoded[i];
    // The three levels are not added up: differences of 2, 5 and 1 count as 5.
    largest = std::max(
        {largest, std::abs(want.y - got.y), std::abs(want.u - got.u), std::abs(want.v - got.v)});
  }
  return largest;
}

}  // namespace plonk::testing
