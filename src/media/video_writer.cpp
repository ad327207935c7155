#include "media/video_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "media/ffmpeg_library.hpp"
#include "media/output_file.hpp"
#include "media/video_picture.hpp"
#include "os/os.hpp"

namespace plonk {
namespace {

// x264 for pixel art at speed: its fastest preset (no deblocking, which would smear the edges
// of the game's pixels; no B frames), a quality high enough that every game pixel's colour
// comes back, a key frame every 4 s. A fixed number of threads, so that a script gives the
// same file on every machine.
constexpr const char* kPreset = "ultrafast";
constexpr const char* kQuality = "20";  // x264's constant rate factor
constexpr int kKeyFrameInterval = 4 * kVideoFramesPerSecond;
constexpr int kEncoderThreads = 6;
constexpr std::int64_t kSoundBitRate = 128000;
constexpr int kIoBufferBytes = 1 << 16;

}  // namespace

bool VideoBuiltIn() {
  return true;
}

std::optional<std::string> VideoUnavailable() {
  std::string why;
  if (LoadFfmpeg(why) == nullptr) return "cannot load FFmpeg's libraries (" + why + ")";
  return std::nullopt;
}

struct VideoWriter::Impl {
  const FfmpegLibrary& f;
  std::filesystem::path path;
  std::FILE* file = nullptr;
  std::uint64_t bytes = 0;   // written to the file so far
  std::string writeProblem;  // why the file took no more, when it did not
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  std::int64_t frames = 0;     // sent to the encoder
  std::int64_t samples = 0;    // sent to the encoder
  std::vector<float> waiting;  // samples not yet a whole sound frame
  Screen::Pixels last{};       // the picture of the last frame added
  bool hasFrame = false;
  bool closed = false;

  Impl(const FfmpegLibrary& library, std::filesystem::path where)
      : f(library), path(std::move(where)) {}

  ~Impl() {
    f.av_packet_free(&packet);
    f.av_frame_free(&picture);
    f.av_frame_free(&sound);
    f.avcodec_free_context(&video);
    f.avcodec_free_context(&audio);
    if (io != nullptr) {
      f.av_free(io->buffer);
      f.avio_context_free(&io);
    }
    if (format != nullptr) f.avformat_free_context(format);
    if (file != nullptr) std::fclose(file);
  }

  [[noreturn]] void Fail(const char* doing, const std::string& why) const {
    throw OutputError(std::string(doing) + " " + Utf8OfPath(path) + ": " + why);
  }
  // A library call's result: a failure is told with what the file said, when it was the file.
  int Check(int result, const char* doing = "cannot write") const {
    if (result >= 0) return result;
    if (!writeProblem.empty()) Fail(doing, writeProblem);
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    f.av_strerror(result, text, sizeof text);
    Fail(doing, text);
  }
  template <typename T>
  T* Need(T* made, const char* what) const {
    if (made == nullptr) Fail("cannot create", std::string("FFmpeg could not make ") + what);
    return made;
  }

  static int WritePacket(void* opaque, std::uint8_t* data, int size) {
    auto& self = *static_cast<Impl*>(opaque);
    if (self.bytes + static_cast<std::uint64_t>(size) > kMaxVideoBytes) {
      self.writeProblem = "the video would take more than 4 GiB";
      return AVERROR(EFBIG);
    }
    if (std::fwrite(data, 1, static_cast<std::size_t>(size), self.file) !=
        static_cast<std::size_t>(size)) {
      const int error = errno;
      self.writeProblem = std::strerror(error);
      return AVERROR(error != 0 ? error : EIO);
    }
    self.bytes += static_cast<std::uint64_t>(size);
    return size;
  }
  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto& self = *static_cast<Impl*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) return -1;
    if (std::fflush(self.file) != 0 || ::fseeko(self.file, offset, whence & ~AVSEEK_FORCE) != 0) {
      self.writeProblem = std::strerror(errno);
      return AVERROR(EIO);
    }
    return ::ftello(self.file);
  }

  void Open() {
    file = OpenFile(path, "wb");
    if (file == nullptr) Fail("cannot create", std::strerror(errno));
    Check(f.avformat_alloc_output_context2(&format, nullptr, "mp4", nullptr), "cannot create");
    auto* buffer = static_cast<unsigned char*>(Need(f.av_malloc(kIoBufferBytes), "a buffer"));
    io = f.avio_alloc_context(buffer, kIoBufferBytes, 1, this, nullptr, WritePacket, Seek);
    if (io == nullptr) {
      f.av_free(buffer);
      Need(io, "its output");
    }
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_BITEXACT;
    const bool globalHeader = (format->oformat->flags & AVFMT_GLOBALHEADER) != 0;

    const AVCodec* h264 = f.avcodec_find_encoder_by_name("libx264");
    if (h264 == nullptr)
      Fail("cannot create", "FFmpeg's libraries have no H.264 encoder (libx264)");
    video = Need(f.avcodec_alloc_context3(h264), "an H.264 encoder");
    video->width = kVideoWidth;
    video->height = kVideoHeight;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = {1, kVideoFramesPerSecond};
    video->framerate = {kVideoFramesPerSecond, 1};
    video->sample_aspect_ratio = {1, 1};
    video->gop_size = kKeyFrameInterval;
    video->thread_count = kEncoderThreads;
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->flags |= AV_CODEC_FLAG_BITEXACT | (globalHeader ? AV_CODEC_FLAG_GLOBAL_HEADER : 0);
    f.av_opt_set(video->priv_data, "preset", kPreset, 0);
    f.av_opt_set(video->priv_data, "crf", kQuality, 0);
    Check(f.avcodec_open2(video, h264, nullptr), "cannot create");
    videoStream = Need(f.avformat_new_stream(format, nullptr), "a video stream");
    videoStream->time_base = video->time_base;
    Check(f.avcodec_parameters_from_context(videoStream->codecpar, video), "cannot create");

    const AVCodec* aac = f.avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (aac == nullptr) Fail("cannot create", "FFmpeg's libraries have no AAC encoder");
    audio = Need(f.avcodec_alloc_context3(aac), "an AAC encoder");
    audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    audio->sample_rate = kVideoSampleRate;
    f.av_channel_layout_default(&audio->ch_layout, 1);
    audio->bit_rate = kSoundBitRate;
    audio->time_base = {1, kVideoSampleRate};
    audio->flags |= AV_CODEC_FLAG_BITEXACT | (globalHeader ? AV_CODEC_FLAG_GLOBAL_HEADER : 0);
    Check(f.avcodec_open2(audio, aac, nullptr), "cannot create");
    audioStream = Need(f.avformat_new_stream(format, nullptr), "a sound stream");
    audioStream->time_base = audio->time_base;
    Check(f.avcodec_parameters_from_context(audioStream->codecpar, audio), "cannot create");

    picture = Need(f.av_frame_alloc(), "a picture");
    picture->format = video->pix_fmt;
    picture->width = video->width;
    picture->height = video->height;
    Check(f.av_frame_get_buffer(picture, 0), "cannot create");
    sound = Need(f.av_frame_alloc(), "a sound frame");
    sound->format = audio->sample_fmt;
    sound->sample_rate = audio->sample_rate;
    sound->nb_samples = audio->frame_size;
    Check(f.av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout), "cannot create");
    Check(f.av_frame_get_buffer(sound, 0), "cannot create");
    packet = Need(f.av_packet_alloc(), "a packet");

    Check(f.avformat_write_header(format, nullptr), "cannot create");
  }

  // Hands a frame (nullptr: the end) to an encoder and writes every packet it has ready.
  void Encode(AVCodecContext* codec, AVStream* stream, const AVFrame* frame) {
    Check(f.avcodec_send_frame(codec, frame));
    for (;;) {
      const int got = f.avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return;
      Check(got);
      // Each picture lasts one frame: without it the file's length would leave out the last.
      if (codec == video && packet->duration == 0) packet->duration = 1;
      f.av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      Check(f.av_interleaved_write_frame(format, packet));
    }
  }

  void SendPicture() {
    picture->pts = frames++;
    Encode(video, videoStream, picture);
  }

  void SendSound(const float* from, int count) {
    Check(f.av_frame_make_writable(sound));
    sound->nb_samples = count;
    std::copy(from, from + count, reinterpret_cast<float*>(sound->data[0]));
    sound->pts = samples;
    samples += count;
    Encode(audio, audioStream, sound);
  }
};

VideoWriter::VideoWriter(std::filesystem::path path) {
  std::string why;
  const FfmpegLibrary* library = LoadFfmpeg(why);
  if (library == nullptr) {
    throw OutputError("cannot create " + Utf8OfPath(path) + ": cannot load FFmpeg's libraries (" +
                      why + ")");
  }
  impl_ = std::make_unique<Impl>(*library, std::move(path));
  impl_->Open();
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::AddFrame(const Screen::Pixels& pixels) {
  Impl& m = *impl_;
  // The game often waits again without drawing: the same picture is only sent again.
  if (m.hasFrame && pixels == m.last) {
    m.SendPicture();
    return;
  }
  // The picture keeps its contents (a copy is made if the encoder still holds it), so only
  // the rows that changed are drawn again.
  m.Check(m.f.av_frame_make_writable(m.picture));
  DrawVideoFrame(pixels,
                 {m.picture->data[0], m.picture->data[1], m.picture->data[2],
                  m.picture->linesize[0], m.picture->linesize[1], m.picture->linesize[2]},
                 m.hasFrame ? &m.last : nullptr);
  m.last = pixels;
  m.hasFrame = true;
  m.SendPicture();
}

void VideoWriter::RepeatFrame(std::int64_t count) {
  for (std::int64_t i = 0; i < count && impl_->hasFrame; ++i)
    impl_->SendPicture();
}

void VideoWriter::AddSound(std::span<const float> samples) {
  Impl& m = *impl_;
  m.waiting.insert(m.waiting.end(), samples.begin(), samples.end());
  const auto frame = static_cast<std::size_t>(m.audio->frame_size);
  std::size_t used = 0;
  for (; m.waiting.size() - used >= frame; used += frame)
    m.SendSound(m.waiting.data() + used, static_cast<int>(frame));
  m.waiting.erase(m.waiting.begin(), m.waiting.begin() + static_cast<std::ptrdiff_t>(used));
}

void VideoWriter::Close() {
  Impl& m = *impl_;
  if (m.closed) return;
  m.closed = true;
  if (!m.waiting.empty()) {
    // The last sound frame may be short where the encoder allows it; else silence fills it.
    if ((m.audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0)
      m.waiting.resize(static_cast<std::size_t>(m.audio->frame_size), 0.0f);
    m.SendSound(m.waiting.data(), static_cast<int>(m.waiting.size()));
    m.waiting.clear();
  }
  m.Encode(m.video, m.videoStream, nullptr);
  m.Encode(m.audio, m.audioStream, nullptr);
  m.Check(m.f.av_write_trailer(m.format));
  if (m.io->error < 0) m.Check(m.io->error);
  std::FILE* file = m.file;
  m.file = nullptr;
  if (std::fclose(file) != 0) m.Fail("cannot write", std::strerror(errno));
}

}  // namespace plonk
