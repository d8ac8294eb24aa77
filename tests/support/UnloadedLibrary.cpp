// A library that keeps memory it allocated in a global of its own and never frees it, as a
// graphics driver Qt loads behind a Wayland window does; the program unloads it as it ends.
#include <cstdlib>

extern "C" {

[[gnu::visibility("default")]] void* tavrel_kept_memory = nullptr;

[[gnu::visibility("default")]] void tavrel_keep_memory() {
  tavrel_kept_memory = std::realloc(tavrel_kept_memory, 128);
}
}
