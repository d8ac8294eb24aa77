// Test program for the sanitizer build: a library loaded while the window backend runs and
// unloaded once it has shut down, as Qt unloads a graphics driver, leaves the leak check at exit
// nothing to report. Usage: unload_probe LIBRARY (support/UnloadedLibrary.cpp).
#include "platform/forms/Backend.h"

#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  tavrel::platform::WindowBackend* backend = tavrel::platform::ConnectWindowBackend();
  if (!backend || !backend->Initialize()) {
    std::fprintf(stderr, "unload_probe: the window backend did not start\n");
    return 1;
  }
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  const auto keep =
      library ? reinterpret_cast<void (*)()>(::dlsym(library, "tavrel_keep_memory")) : nullptr;
  if (!keep) {
    std::fprintf(stderr, "unload_probe: %s\n", ::dlerror());
    return 1;
  }
  keep();
  backend->Shutdown();
  ::dlclose(library);
  return 0;
}
