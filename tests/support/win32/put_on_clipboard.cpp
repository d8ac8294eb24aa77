// Windows test program: puts the UTF-8 text on its standard input on the clipboard, as another
// Windows program copies, and exits 0 once the clipboard holds it (1, saying why, when it cannot).
// Usage: put_on_clipboard < TEXT
//
// The window tests copy their "nothing copied yet" text with it rather than with an X program:
// Wine takes in what an X program copies on a thread of its own, some time later, and when that
// lands after the program under test has copied, it replaces the program's copy.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>

namespace {

struct FreeGlobal {
  void operator()(HGLOBAL memory) const { ::GlobalFree(memory); }
};
using GlobalMemory = std::unique_ptr<std::remove_pointer_t<HGLOBAL>, FreeGlobal>;

struct ClipboardClose {
  void operator()(HWND) const { ::CloseClipboard(); }
};
using OpenedClipboard = std::unique_ptr<std::remove_pointer_t<HWND>, ClipboardClose>;

struct WindowDestroy {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
using Window = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroy>;

int Fail(const char* what) {
  std::fprintf(stderr, "put_on_clipboard: %s (error %lu)\n", what, ::GetLastError());
  return 1;
}

}  // namespace

int main() {
  _setmode(_fileno(stdin), _O_BINARY);
  std::string utf8;
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, stdin)) > 0;)
    utf8.append(buffer, read);

  const int length = static_cast<int>(utf8.size());
  const int wide =
      length ? ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0)
             : 0;
  if (length && wide <= 0) return Fail("the text is not UTF-8");
  GlobalMemory memory(::GlobalAlloc(GMEM_MOVEABLE, (wide + 1) * sizeof(wchar_t)));
  if (!memory) return Fail("no memory for the text");
  auto* text = static_cast<wchar_t*>(::GlobalLock(memory.get()));
  if (length) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text, wide);
  text[wide] = L'\0';
  ::GlobalUnlock(memory.get());

  // SetClipboardData fails while the clipboard has no owner window.
  Window owner(
      ::CreateWindowW(L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  if (!owner) return Fail("could not make the clipboard's owner window");
  // Another program may have the clipboard open for a moment (Wine's own thread that mirrors
  // the X clipboard among them): ask again for ten seconds.
  OpenedClipboard clipboard;
  for (int tries = 0; !::OpenClipboard(owner.get()); ++tries) {
    if (tries == 200) return Fail("the clipboard stayed open in another program");
    ::Sleep(50);
  }
  clipboard.reset(owner.get());
  if (!::EmptyClipboard()) return Fail("could not empty the clipboard");
  if (!::SetClipboardData(CF_UNICODETEXT, memory.get()))
    return Fail("could not put the text on the clipboard");
  memory.release();  // the clipboard owns it now
  return 0;
}
