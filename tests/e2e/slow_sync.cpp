// A slow but healthy disk, for the recording tests: every fsync and fdatasync of the process
// (LD_PRELOAD) takes PLONK_SLOW_SYNC_SECONDS (5 by default) longer, then syncs.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

void Delay() {
  const char* text = std::getenv("PLONK_SLOW_SYNC_SECONDS");
  timespec wait{text != nullptr ? std::atoi(text) : 5, 0};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

using SyncCall = int (*)(int);

SyncCall Next(const char* name) {
  return reinterpret_cast<SyncCall>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  Delay();
  return Next("fsync")(fd);
}

extern "C" int fdatasync(int fd) {
  Delay();
  return Next("fdatasync")(fd);
}
