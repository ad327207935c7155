/*
 * Binds FFmpeg's functions at run time: each library is opened by its versioned name, then every
 * listed function is looked up into a table of pointers. The first failure ends the load and
 * leaves its reason for the caller.
 */
#include "media/ffmpeg_library.hpp"

#include <dlfcn.h>

namespace plonk {
namespace {

#define PLONK_STRING(x) #x
// major is expanded before PLONK_STRING quotes it, so avcodec with major 59 gives
// "libavcodec.so.59"; quoting it here with # would give the macro's name.
#define PLONK_SONAME(lib, major) "lib" #lib ".so." PLONK_STRING(major)

struct Loaded {
  FfmpegLibrary library;
  std::string why;
  bool ok = false;
};

// Opens a library (kept open for the process) and takes each of its functions.
template <typename Take>
bool Open(const char* soname, std::string& why, Take take) {
  // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
  void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* error = ::dlerror();
    why = error != nullptr ? error : soname;
    return false;
  }
  return take(handle);
}

Loaded Load() {
  Loaded loaded;
  FfmpegLibrary& f = loaded.library;
  std::string& why = loaded.why;
  const auto missing = [&](const char* name) {
    why = std::string("FFmpeg's libraries have no ") + name;
    return false;
  };
// The return leaves the lambda the list expands in, which must name its parameter handle.
#define PLONK_FFMPEG_TAKE(name)                                                     \
  f.name = reinterpret_cast<decltype(f.name)>(::dlsym(handle, PLONK_STRING(name))); \
  if (f.name == nullptr) return missing(PLONK_STRING(name));
  // && stops at the first failure, so why keeps that one's reason.
  loaded.ok = Open(PLONK_SONAME(avutil, LIBAVUTIL_VERSION_MAJOR), why,
                   [&](void* handle) {
                     PLONK_AVUTIL_FUNCTIONS(PLONK_FFMPEG_TAKE)
                     return true;
                   }) &&
              Open(PLONK_SONAME(avcodec, LIBAVCODEC_VERSION_MAJOR), why,
                   [&](void* handle) {
                     PLONK_AVCODEC_FUNCTIONS(PLONK_FFMPEG_TAKE)
                     return true;
                   }) &&
              Open(PLONK_SONAME(avformat, LIBAVFORMAT_VERSION_MAJOR), why, [&](void* handle) {
                PLONK_AVFORMAT_FUNCTIONS(PLONK_FFMPEG_TAKE)
                return true;
              });
#undef PLONK_FFMPEG_TAKE
  // The libraries' own messages would break the runner's one-line errors: every failure is
  // told by the writer instead.
  if (loaded.ok) f.av_log_set_level(AV_LOG_QUIET);
  return loaded;
}

}  // namespace

// A failure is kept too: later calls repeat its reason without trying again.
const FfmpegLibrary* LoadFfmpeg(std::string& why) {
  static const Loaded loaded = Load();
  if (!loaded.ok) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace plonk
