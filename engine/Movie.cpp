/*
 * Decodes movie files with the FFmpeg libraries, which are opened on first use and called through
 * the pointer table `av`. OpenMovie gives a decoder whose NextFrame turns one picture after
 * another into packed RGBA with a time in seconds; DecodeMovieSound converts a file's sound in one
 * go. Both call LoadMovieLibraries first, as the pointers are null until then, and share Open for
 * the file and Decode for the packet loop. Failures while opening come back as a reason in
 * `error`, while NextFrame just returns false.
 */
#include "engine/Movie.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/Audio.h"
#include "engine/Debug.h"
#include "engine/Resources.h"

namespace eng {
namespace {

// The decoder's libraries are not linked: they and the hundred libraries they
// pull in are mapped and relocated when the first movie opens, so that a run
// showing none does not pay for them. Their sonames come from the headers
// built against, so the structures read here match the libraries loaded.
#define PRALINOR_SONAME_(name, major) name ".so." #major
// The extra level lets the version macro expand to its number before # makes text of it; otherwise
// the soname would hold the macro's name.
#define PRALINOR_SONAME(name, major) PRALINOR_SONAME_(name, major)
// A library's place here is also its index in kSonames and in the handles Resolve fills, so the
// orders must agree.
enum Lib { kUtil, kResample, kScale, kCodec, kFormat, kLibCount };
constexpr const char* kSonames[kLibCount] = {
    PRALINOR_SONAME("libavutil", LIBAVUTIL_VERSION_MAJOR),
    PRALINOR_SONAME("libswresample", LIBSWRESAMPLE_VERSION_MAJOR),
    PRALINOR_SONAME("libswscale", LIBSWSCALE_VERSION_MAJOR),
    PRALINOR_SONAME("libavcodec", LIBAVCODEC_VERSION_MAJOR),
    PRALINOR_SONAME("libavformat", LIBAVFORMAT_VERSION_MAJOR),
};

// One list makes both the pointers in Av and their lookup in Resolve, so a function added here
// gets both. Each entry names the library it is looked up in.
#define PRALINOR_AV_FUNCTIONS(X)                                                                                  \
  X(kUtil, av_strerror) X(kUtil, av_log_set_level) X(kUtil, av_frame_alloc) X(kUtil, av_frame_free)               \
  X(kUtil, av_frame_unref) X(kUtil, av_frame_get_buffer)                                                          \
  X(kResample, swr_alloc_set_opts2) X(kResample, swr_init) X(kResample, swr_free)                                 \
  X(kResample, swr_get_out_samples) X(kResample, swr_convert)                                                     \
  X(kScale, sws_getCachedContext) X(kScale, sws_scale) X(kScale, sws_freeContext)                                 \
  X(kCodec, avcodec_alloc_context3) X(kCodec, avcodec_free_context) X(kCodec, avcodec_parameters_to_context)      \
  X(kCodec, avcodec_open2) X(kCodec, avcodec_send_packet) X(kCodec, avcodec_receive_frame)                        \
  X(kCodec, av_packet_alloc) X(kCodec, av_packet_free) X(kCodec, av_packet_unref)                                 \
  X(kFormat, avformat_open_input) X(kFormat, avformat_close_input) X(kFormat, avformat_find_stream_info)          \
  X(kFormat, av_find_best_stream) X(kFormat, av_read_frame)

// decltype takes each type from the header's declaration without using the function, so nothing
// has to be linked.
struct Av {
#define PRALINOR_AV_POINTER(lib, name) decltype(&::name) name = nullptr;
  PRALINOR_AV_FUNCTIONS(PRALINOR_AV_POINTER)
#undef PRALINOR_AV_POINTER
};

// Opens the libraries by the names given, in order, and finds every function
// in them; false with the reason, and nothing left open, when one is missing.
bool Resolve(const std::vector<std::string>& sonames, Av& out, std::vector<void*>& handles, std::string& error) {
  // Pointers already stored in `out` are not reset, so `out` may be used only after a true result.
  auto fail = [&](const std::string& why) {
    for (void* h : handles) dlclose(h);
    handles.clear();
    error = "the movie decoder's libraries cannot be loaded (" + why + ")";
    return false;
  };
  for (const std::string& name : sonames) {
    // RTLD_NOW makes an unresolved symbol fail here instead of at some later call; RTLD_LOCAL
    // keeps the library's symbols out of the lookups of libraries loaded later.
    void* h = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
      // dlerror clears its message when read, so it is read once and kept.
      const char* e = dlerror();
      return fail(e ? e : name + ": not found");
    }
    handles.push_back(h);
  }
  // The lookups below index `handles` by Lib, so a shorter list has to stop here.
  if (handles.size() < kLibCount) return fail("fewer libraries than the decoder needs");
#define PRALINOR_AV_RESOLVE(lib, name)                                                           \
  out.name = reinterpret_cast<decltype(out.name)>(dlsym(handles[lib], #name));                   \
  if (!out.name) return fail(sonames[lib] + " has no " #name);
  PRALINOR_AV_FUNCTIONS(PRALINOR_AV_RESOLVE)
#undef PRALINOR_AV_RESOLVE
  return true;
}

Av av;  // filled once by Load, before anything below calls through it

}  // namespace

bool LoadMovieLibraries(std::string& error) {
  static std::once_flag once;
  static bool ok = false;
  static std::string why;
  // Threads arriving meanwhile wait for the first one. The outcome is kept, so a failed load is
  // not tried again and later callers get the same reason.
  std::call_once(once, [] {
    std::vector<void*> handles;  // kept open for the rest of the run
    ok = Resolve({std::begin(kSonames), std::end(kSonames)}, av, handles, why);
    Debug::Log(ok ? "movie decoder: libraries loaded" : "movie decoder: " + why);
  });
  if (!ok) error = why;
  return ok;
}

// Resolves into a throwaway table, so `av` is left as it is; a failed Resolve has already closed
// what it opened.
bool CanLoadMovieLibraries(const std::vector<std::string>& sonames, std::string& error) {
  Av probe;
  std::vector<void*> handles;
  if (!Resolve(sonames, probe, handles, error)) return false;
  for (void* h : handles) dlclose(h);
  return true;
}

namespace {

std::string AvError(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av.av_strerror(code, buf, sizeof buf);
  return buf;
}

// These deleters call through `av`, so the objects they own can exist only once the libraries are
// loaded. Where FFmpeg wants the pointer's address to null it, it gets that of the deleter's own
// parameter.
struct FormatFree {
  void operator()(AVFormatContext* f) const { av.avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { av.avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av.av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av.av_packet_free(&p); }
};
struct ScaleFree {
  void operator()(SwsContext* s) const { av.sws_freeContext(s); }
};
struct ResampleFree {
  void operator()(SwrContext* s) const { av.swr_free(&s); }
};
using Format = std::unique_ptr<AVFormatContext, FormatFree>;
using Codec = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// The file opened with its stream of `type` and that stream's decoder.
struct Opened {
  // Members are destroyed in reverse order, so the decoder goes before the file it was set up
  // from.
  Format fmt;
  Codec codec;
  int stream = -1;
};

bool Open(const std::string& path, AVMediaType type, Opened& o, std::string& error) {
  av.av_log_set_level(AV_LOG_QUIET);  // the caller logs one line naming why
  // the same refusals as every other file the game reads
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    error = "it is not a regular file";
    return false;
  }
  // A size that cannot be read sets `ec` and is refused here as well, with the same message.
  if (std::filesystem::file_size(path, ec) > MaxFileBytes() || ec) {
    error = "it is larger than the largest file the game reads";
    return false;
  }
  AVFormatContext* raw = nullptr;
  if (int e = av.avformat_open_input(&raw, path.c_str(), nullptr, nullptr); e < 0) {
    error = "cannot open it: " + AvError(e);
    return false;
  }
  // Owned only from here: a failed avformat_open_input leaves nothing to close.
  o.fmt.reset(raw);
  if (int e = av.avformat_find_stream_info(raw, nullptr); e < 0) {
    error = "cannot read its streams: " + AvError(e);
    return false;
  }
  const AVCodec* dec = nullptr;
  o.stream = av.av_find_best_stream(raw, type, -1, -1, &dec, 0);
  if (o.stream < 0 || !dec) {
    error = type == AVMEDIA_TYPE_VIDEO ? "it has no picture this build can decode" : "it has no sound";
    return false;
  }
  o.codec.reset(av.avcodec_alloc_context3(dec));
  // The stream's parameters (picture size, sample format, codec data) must reach the decoder
  // before avcodec_open2 starts it.
  if (!o.codec || av.avcodec_parameters_to_context(o.codec.get(), raw->streams[o.stream]->codecpar) < 0) {
    error = "cannot set up its decoder";
    return false;
  }
  if (int e = av.avcodec_open2(o.codec.get(), dec, nullptr); e < 0) {
    error = "cannot start its decoder: " + AvError(e);
    return false;
  }
  return true;
}

// Feeds packets of the stream to the decoder until it gives a frame; false at
// the end (the decoder drained) or on an error.
bool Decode(Opened& o, AVPacket* pkt, AVFrame* frame, bool& flushed) {
  for (;;) {
    // Asks for a frame before feeding more, since one packet may give several frames, or none yet.
    // EAGAIN means the decoder wants another packet.
    const int r = av.avcodec_receive_frame(o.codec.get(), frame);
    if (r == 0) return true;
    if (r != AVERROR(EAGAIN)) return false;  // the end, or broken
    if (flushed) return false;
    for (;;) {
      const int e = av.av_read_frame(o.fmt.get(), pkt);
      if (e < 0) {
        // Any read error counts as the end of the file. The null packet makes the decoder give out
        // the frames it still holds; `flushed` outlives the call so that it is sent only once.
        av.avcodec_send_packet(o.codec.get(), nullptr);  // drain what is held
        flushed = true;
        break;
      }
      const bool ours = pkt->stream_index == o.stream;
      const int sent = ours ? av.avcodec_send_packet(o.codec.get(), pkt) : 0;
      // The decoder keeps its own reference to the data, so the packet can be released and reused
      // for the next read.
      av.av_packet_unref(pkt);
      if (sent < 0 && sent != AVERROR(EAGAIN)) return false;
      // Packets of other streams are dropped and reading goes on until one belongs to this stream.
      if (ours) break;
    }
  }
}

// Start has to succeed before the other methods are used: it opens the file and allocates the
// frame and packet NextFrame works with.
class FfmpegMovie : public MovieDecoder {
 public:
  bool Start(const std::string& path, std::string& error) {
    if (!Open(path, AVMEDIA_TYPE_VIDEO, o_, error)) return false;
    AVStream* s = o_.fmt->streams[o_.stream];
    w_ = o_.codec->width;
    h_ = o_.codec->height;
    // The limit also bounds memory: a 4096x4096 RGBA picture takes 64 MiB.
    if (w_ <= 0 || h_ <= 0 || w_ > 4096 || h_ > 4096) {
      error = "its picture size is not usable";
      return false;
    }
    AVRational r = s->avg_frame_rate.num > 0 ? s->avg_frame_rate : s->r_frame_rate;
    fps_ = r.num > 0 && r.den > 0 ? av_q2d(r) : 0;
    // A rate that is unknown (0) or above 240 becomes 30, while 30000/1001 stays at about 29.97.
    if (!(fps_ > 0 && fps_ <= 240)) fps_ = 30;
    timeBase_ = av_q2d(s->time_base);
    // The container counts in AV_TIME_BASE units, millionths of a second: 2500000 gives 2.5. A
    // file that does not tell leaves 0.
    if (o_.fmt->duration > 0) duration_ = double(o_.fmt->duration) / AV_TIME_BASE;
    // Tells only that a sound stream exists; no decoder is asked for, so DecodeMovieSound may
    // still fail on it.
    sound_ = av.av_find_best_stream(o_.fmt.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    frame_.reset(av.av_frame_alloc());
    pkt_.reset(av.av_packet_alloc());
    if (!frame_ || !pkt_) {
      error = "out of memory";
      return false;
    }
    return true;
  }

  int width() const override { return w_; }
  int height() const override { return h_; }
  double frameRate() const override { return fps_; }
  double duration() const override { return duration_; }
  bool hasSound() const override { return sound_; }

  bool NextFrame(MovieFrame& out) override {
    if (!Decode(o_, pkt_.get(), frame_.get(), flushed_)) return false;
    AVFrame* f = frame_.get();
    if (f->width != w_ || f->height != h_) return false;  // a size change mid-movie is not played
    // sws_getCachedContext either returns the context passed in or frees it and makes a new one,
    // so the pointer must give up ownership before the call.
    scale_.reset(av.sws_getCachedContext(scale_.release(), w_, h_, AVPixelFormat(f->format), w_, h_, AV_PIX_FMT_RGBA,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale_) return false;
    // the converter writes whole aligned blocks: into a padded picture, then row by row
    if (!rgba_) {
      // Made at the first frame and reused, which works because frames of another size are refused
      // above.
      rgba_.reset(av.av_frame_alloc());
      if (!rgba_) return false;
      rgba_->format = AV_PIX_FMT_RGBA;
      rgba_->width = w_;
      rgba_->height = h_;
      if (av.av_frame_get_buffer(rgba_.get(), 64) < 0) return false;
    }
    av.sws_scale(scale_.get(), f->data, f->linesize, 0, h_, rgba_->data, rgba_->linesize);
    out.w = w_;
    out.h = h_;
    const size_t row = size_t(w_) * 4;
    out.rgba.resize(row * size_t(h_));
    // The lines may lie further apart than `row`: a picture 10 wide has 40 bytes a row, but with
    // the alignment of 64 its lines are at least 64 bytes apart.
    for (int y = 0; y < h_; ++y)
      std::copy_n(rgba_->data[0] + size_t(y) * size_t(rgba_->linesize[0]), row, out.rgba.data() + row * size_t(y));
    const int64_t pts = f->best_effort_timestamp;
    // A timestamp of 1500 in a time base of 1/1000 is 1.5 s. Without one, the count of frames
    // given so far stands in: 45 at 30 a second is 1.5 s too.
    out.time = pts != AV_NOPTS_VALUE ? double(pts) * timeBase_ : double(shown_) / fps_;
    ++shown_;
    av.av_frame_unref(f);
    return true;
  }

 private:
  Opened o_;
  Frame frame_;
  Packet pkt_;
  std::unique_ptr<SwsContext, ScaleFree> scale_;
  Frame rgba_;
  int w_ = 0, h_ = 0;
  double fps_ = 30, timeBase_ = 0, duration_ = 0;
  bool sound_ = false, flushed_ = false;
  int64_t shown_ = 0;
};

}  // namespace

std::unique_ptr<MovieDecoder> OpenMovie(const std::string& path, std::string& error) {
  if (!LoadMovieLibraries(error)) return nullptr;
  auto m = std::make_unique<FfmpegMovie>();
  if (!m->Start(path, error)) return nullptr;
  return m;
}

// The samples are interleaved. An empty result comes with the reason in `error`.
std::vector<int16_t> DecodeMovieSound(const std::string& path, std::string& error) {
  if (!LoadMovieLibraries(error)) return {};
  Opened o;
  if (!Open(path, AVMEDIA_TYPE_AUDIO, o, error)) return {};
  AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* raw = nullptr;
  if (av.swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, AudioClip::kFrequency, &o.codec->ch_layout,
                          o.codec->sample_fmt, o.codec->sample_rate, 0, nullptr) < 0 ||
      av.swr_init(raw) < 0) {
    // swr_free accepts a null pointer, so this covers a failed allocation and a failed start
    // alike.
    av.swr_free(&raw);
    error = "cannot convert its sound";
    return {};
  }
  std::unique_ptr<SwrContext, ResampleFree> swr(raw);
  Frame frame(av.av_frame_alloc());
  Packet pkt(av.av_packet_alloc());
  if (!frame || !pkt) {
    error = "out of memory";
    return {};
  }
  std::vector<int16_t> out;
  bool flushed = false;
  // Grows `out` by the most the converter may give, then cuts it back to what it made; an error
  // (negative) counts as no samples.
  auto convert = [&](const uint8_t** in, int count) {
    const int room = av.swr_get_out_samples(swr.get(), count);
    if (room <= 0) return;
    const size_t at = out.size();
    out.resize(at + size_t(room) * AudioClip::kChannels);
    // Taken after the resize, which may have moved the buffer.
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
    const int made = av.swr_convert(swr.get(), &dst, room, in, count);
    out.resize(at + size_t(std::max(made, 0)) * AudioClip::kChannels);
  };
  while (Decode(o, pkt.get(), frame.get(), flushed)) {
    // extended_data rather than data, as planar sound with many channels has more planes than data
    // can hold.
    convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    av.av_frame_unref(frame.get());
    // The size counts the samples of both channels, hence kChannels in the limit. Checking after
    // each frame stops a long file early instead of decoding it whole.
    if (out.size() > size_t(AudioClip::kFrequency) * AudioClip::kChannels * 60) {
      error = "its sound is longer than a minute";
      return {};
    }
  }
  // Changing the sample rate holds some samples back; without this call the end of the sound would
  // be cut off.
  convert(nullptr, 0);  // what the converter still holds
  if (out.empty()) error = "its sound is empty";
  return out;
}

}  // namespace eng
