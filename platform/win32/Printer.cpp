// Print jobs on Windows: a GDI device context on the default printer, through the spooler.
#include "platform/Printer.h"

#include "platform/Error.h"

#include "platform/win32/Library.h"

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

// The print spooler's library, loaded when a job starts rather than imported: importing it has
// the system set up its spooler connection at program start, for a button rarely pressed.
class Spooler {
 public:
  Spooler() : module_(::LoadLibraryA("winspool.drv")) {
    if (!module_) throw Error("The print spooler cannot be loaded");
    openPrinter_ = Function<decltype(&::OpenPrinterA)>("OpenPrinterA");
    getPrinter_ = Function<decltype(&::GetPrinterA)>("GetPrinterA");
    closePrinter_ = Function<decltype(&::ClosePrinter)>("ClosePrinter");
  }

  // The spooler's status bits for the printer (PRINTER_STATUS_*); 0 when it cannot say.
  DWORD PrinterStatus(const std::string& name) const {
    HANDLE raw = nullptr;
    if (!openPrinter_(const_cast<char*>(name.c_str()), &raw, nullptr)) return 0;
    const std::unique_ptr<void, decltype(&::ClosePrinter)> printer(raw, closePrinter_);
    DWORD needed = 0;
    getPrinter_(raw, 2, nullptr, 0, &needed);
    if (needed < sizeof(PRINTER_INFO_2A)) return 0;
    // The level-2 record is followed by its strings; a DWORD buffer keeps it aligned.
    std::vector<DWORD> buffer((needed + sizeof(DWORD) - 1) / sizeof(DWORD));
    if (!getPrinter_(raw, 2, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed)) return 0;
    return reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())->Status;
  }

 private:
  template <class F>
  F Function(const char* name) const {
    const FARPROC address = ::GetProcAddress(module_.get(), name);
    if (!address) throw Error(std::string("The print spooler lacks ") + name);
    return reinterpret_cast<F>(reinterpret_cast<void*>(address));
  }

  LibraryHandle module_;
  decltype(&::OpenPrinterA) openPrinter_ = nullptr;
  decltype(&::GetPrinterA) getPrinter_ = nullptr;
  decltype(&::ClosePrinter) closePrinter_ = nullptr;
};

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
  std::string printerName;
  DcHandle dc;
  FontHandle font;
  HGDIOBJ originalFont = nullptr;
  bool printing = false;

  // Makes the face current at 8 points in the device's pixels.
  void ApplyFont() {
    const int height = -::MulDiv(8, ::GetDeviceCaps(dc.get(), LOGPIXELSY), 72);
    FontHandle created(::CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                     DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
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
  const Spooler spooler;
  const std::optional<std::string> name = DefaultPrinterName();
  if (!name) throw Error(kNoDefaultPrinter);
  if (spooler.PrinterStatus(*name) & PRINTER_STATUS_PAUSED)
    throw Error("The printer \"" + *name + "\" is stopped");

  DcHandle dc(::CreateDCA(nullptr, name->c_str(), nullptr, nullptr));
  if (!dc) throw Error("The printer \"" + *name + "\" could not be opened");
  DOCINFOA doc = {};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = "";
  if (::StartDocA(dc.get(), &doc) <= 0)
    throw Error("The printer \"" + *name + "\" could not start the job");

  impl_->printerName = *name;
  impl_->dc = std::move(dc);
  impl_->printing = true;
  if (::StartPage(impl_->dc.get()) <= 0)
    impl_->Fail("The printer \"" + *name + "\" could not start the page");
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
  if (!::TextOutA(impl_->dc.get(), x, y, text.data(), static_cast<int>(text.size())))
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
