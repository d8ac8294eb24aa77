// Print jobs on Windows: a GDI device context on the default printer, through the spooler.
#include "platform/Printer.h"

#include "platform/Error.h"
#include "platform/System.h"

#include "platform/win32/Library.h"
#include "platform/win32/WideText.h"

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tavrel::platform {
namespace {

struct DcDeleter {
  void operator()(HDC dc) const { ::DeleteDC(dc); }
};
using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;

struct FontDeleter {
  void operator()(HFONT font) const { ::DeleteObject(font); }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The default printer's name; nothing when the system has none. Every Windows version keeps it
// as the "device" entry of the profile's [windows] section, "name,driver,port" (GetDefaultPrinterA
// reads the same entry, but Windows 95, 98, ME and NT 4.0 lack it). A printer's name cannot hold
// a comma.
std::optional<std::string> DefaultPrinterName() {
  std::vector<char> device(1024);
  while (true) {
    const DWORD length = ::GetProfileStringA("windows", "device", "", device.data(),
                                             static_cast<DWORD>(device.size()));
    // A value that fills the buffer may have been cut short: try again with more room.
    if (length + 2 < device.size()) {
      const std::string_view entry(device.data(), length);
      const std::string_view name = entry.substr(0, entry.find(','));
      if (name.empty()) return std::nullopt;
      return std::string(name);
    }
    if (device.size() >= 65536) return std::nullopt;
    device.resize(device.size() * 2);
  }
}

}  // namespace

struct Printer::Impl {
  std::string face;
  std::string printerName;  // for messages: UTF-8
  DcHandle dc;
  FontHandle font;
  HGDIOBJ originalFont = nullptr;
  bool printing = false;

  // Makes the face current at 8 points in the device's pixels.
  void ApplyFont() {
    const int height = -::MulDiv(8, ::GetDeviceCaps(dc.get(), LOGPIXELSY), 72);
    FontHandle created(::CreateFontW(
        height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(face).c_str()));
    if (!created) throw Error("The printer's font could not be made");
    const HGDIOBJ previous = ::SelectObject(dc.get(), created.get());
    if (!originalFont) originalFont = previous;
    font = std::move(created);
  }

  // Ends the job without printing it and lets go of the device; safe to call at any time.
  void Discard() {
    if (printing) ::AbortDoc(dc.get());
    printing = false;
    // A font still selected into a DC cannot be deleted.
    if (dc && originalFont) ::SelectObject(dc.get(), originalFont);
    originalFont = nullptr;
    font.reset();
    dc.reset();
  }

  [[noreturn]] void Fail(const std::string& message) {
    Discard();
    throw Error(message);
  }
};

Printer::Printer() : impl_(std::make_unique<Impl>()) {}

Printer::~Printer() {
  impl_->Discard();
}

bool Printer::Printing() const {
  return impl_->printing;
}

void Printer::BeginDoc() {
  if (Printing()) throw Error("Printing in progress");
  // The print spooler's library, loaded for the job rather than imported (importing it has the
  // system set up its spooler connection at program start, for a button rarely pressed). It is
  // loaded before the default printer is read: loading it brings the printer list up to date, and
  // Wine only then enters the default CUPS queue as the profile's default printer.
  const LibraryHandle spooler(::LoadLibraryA("winspool.drv"));
  if (!spooler) throw Error("The print spooler cannot be loaded");
  const std::optional<std::string> name = DefaultPrinterName();
  if (!name) throw Error(kNoDefaultPrinter);
  const std::string shownName = TextFromSystem(*name);

  // A paused printer is not asked about: its queue takes the job and holds it until the printer
  // is resumed. Only a printer that refuses the job makes StartDoc fail.
  DcHandle dc(::CreateDCA(nullptr, name->c_str(), nullptr, nullptr));
  if (!dc) throw Error("The printer \"" + shownName + "\" could not be opened");
  DOCINFOA doc = {};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = "";
  if (::StartDocA(dc.get(), &doc) <= 0)
    throw Error("The printer \"" + shownName + "\" could not start the job");

  impl_->printerName = shownName;
  impl_->dc = std::move(dc);
  impl_->printing = true;
  if (::StartPage(impl_->dc.get()) <= 0)
    impl_->Fail("The printer \"" + shownName + "\" could not start the page");
  try {
    impl_->ApplyFont();
  } catch (const Error& error) {
    impl_->Fail(error.what());
  }
}

void Printer::SetFontName(const std::string& face) {
  impl_->face = face;
  if (!Printing()) return;
  try {
    impl_->ApplyFont();
  } catch (const Error& error) {
    impl_->Fail(error.what());
  }
}

void Printer::PrintText(int x, int y, const std::string& text) {
  if (!Printing()) throw Error("Printer is not currently printing");
  // The DC's default alignment puts the text's top-left corner at the point.
  const std::wstring wide = Wide(text);
  if (!::TextOutW(impl_->dc.get(), x, y, wide.data(), static_cast<int>(wide.size())))
    impl_->Fail("The printer \"" + impl_->printerName + "\" could not draw the text");
}

void Printer::EndDoc() {
  if (!Printing()) throw Error("Printer is not currently printing");
  if (::EndPage(impl_->dc.get()) <= 0)
    impl_->Fail("The printer \"" + impl_->printerName + "\" could not finish the page");
  if (::EndDoc(impl_->dc.get()) <= 0)
    impl_->Fail("The printer \"" + impl_->printerName + "\" did not take the job");
  impl_->printing = false;
  impl_->Discard();
}

void Printer::Abort() {
  impl_->Discard();
}

}  // namespace tavrel::platform
