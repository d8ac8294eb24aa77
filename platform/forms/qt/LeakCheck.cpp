// Keeping the window's libraries loaded until exit in the sanitizer build (LeakCheck.h).
#include "platform/forms/qt/LeakCheck.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_LEAK_CHECK 1
#endif
#endif

namespace tavrel::platform {

void KeepLibrariesForLeakCheck() {
#ifdef TAVREL_LEAK_CHECK
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The program itself has no name here.
        if (info->dlpi_name && *info->dlpi_name)
          static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  // The leak check reads the globals of the libraries still loaded at exit, so memory a library
  // keeps there counts as reachable and a real leak in one is named by its frames. RTLD_NOLOAD
  // loads nothing new; RTLD_NODELETE makes each later dlclose keep the library mapped.
  for (const auto& name : names) ::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

}  // namespace tavrel::platform
