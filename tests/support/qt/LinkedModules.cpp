// Linux test programs link the window and printing backends in instead of loading the modules,
// which the build puts next to the program, not next to the tests; they pass the same checks.
#include "platform/forms/WindowModule.h"
#include "platform/print/PrintModule.h"

namespace {

[[maybe_unused]] const bool gLinked = [] {
  tavrel::platform::UseWindowModule(*tavrel_window_module());
  tavrel::platform::UsePrintModule(*tavrel_print_module());
  return true;
}();

}  // namespace
