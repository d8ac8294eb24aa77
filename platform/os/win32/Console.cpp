// Standard output for the windowed Windows program.
#include "platform/os/Console.h"

#include "platform/os/win32/LateBound.h"
#include "platform/os/win32/WideText.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace tavrel::platform {
namespace {

// The code page what the program prints is read in; 0 until AttachOutput has looked.
UINT outputCodePage = 0;

// A console shows its output code page; a file or pipe gets the ANSI one, as other programs
// write there.
UINT CodePageFor(HANDLE output) {
  const UINT console = ::GetFileType(output) == FILE_TYPE_CHAR ? ::GetConsoleOutputCP() : 0;
  return console ? console : ::GetACP();
}

}  // namespace

void GuardStandardStreams() {}

bool AttachOutput() {
  // Output redirected to a file or pipe arrives as inherited handles; keep them as they are.
  const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
  if (output && output != INVALID_HANDLE_VALUE && ::GetFileType(output) != FILE_TYPE_UNKNOWN) {
    outputCodePage = CodePageFor(output);
    return true;
  }
  // A windowed program gets no console of its own; one started from a console prints to it.
  const auto attachConsole = LateAttachConsole();
  if (!attachConsole || !attachConsole(ATTACH_PARENT_PROCESS)) return false;
  std::FILE* ignored = nullptr;
  ignored = std::freopen("CONOUT$", "w", stdout);
  ignored = std::freopen("CONOUT$", "w", stderr);
  (void)ignored;
  const UINT console = ::GetConsoleOutputCP();
  outputCodePage = console ? console : ::GetACP();
  return true;
}

std::string ConsoleText(const std::string& utf8) {
  const std::wstring wide = Wide(utf8);
  if (wide.empty()) return {};
  const UINT codePage = outputCodePage ? outputCodePage : ::GetACP();
  // Characters the code page lacks become its default character, "?".
  const int size = ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                        nullptr, nullptr);
  return text;
}

void ShowConsoleFallback(const std::string& caption, const std::string& utf8) {
  ::MessageBoxW(nullptr, Wide(utf8).c_str(), Wide(caption).c_str(),
                MB_OK | MB_ICONINFORMATION | MB_SETFOREGROUND);
}

}  // namespace tavrel::platform
