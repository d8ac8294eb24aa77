// A window module from another build, for the loader's tests: its interface version
// (STALE_INTERFACE_STEP) or its stamp (STALE_STAMP, in its file and in its answer) is not the
// program's. Loading it leaves a line in the file that TAVREL_MODULE_MARK names, so a test can
// tell it was loaded at all.
#include "platform/forms/WindowModule.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Mark() {
  if (const char* path = std::getenv("TAVREL_MODULE_MARK")) {
    if (std::FILE* file = std::fopen(path, "a")) {
      std::fputs("loaded\n", file);
      std::fclose(file);
    }
  }
  return true;
}

[[maybe_unused]] const bool gMarked = Mark();

}  // namespace

TAVREL_MODULE_FILE_STAMP(STALE_STAMP);

extern "C" const tavrel::platform::WindowModuleInfo* tavrel_window_module() {
  static const tavrel::platform::WindowModuleInfo info{
      tavrel::platform::kModuleInterfaceVersion + STALE_INTERFACE_STEP, STALE_STAMP, nullptr};
  return &info;
}
