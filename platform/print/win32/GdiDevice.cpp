// The Windows print device: a GDI device context on the default printer, through the spooler.
#include "platform/print/Device.h"
#include "platform/os/System.h"
#include "platform/print/Printer.h"
#include "platform/print/win32/SpoolerFault.h"

#include "platform/os/win32/GdiObject.h"
#include "platform/os/win32/LateBound.h"
#include "platform/os/win32/WideText.h"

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

// The system's last error code for the job that could not start, read at once.
std::uint32_t LastError() {
  return ::GetLastError();
}

class GdiDevice final : public print::Device {
 public:
  ~GdiDevice() override { Discard(); }
  print::StartAnswer Start(const std::string& face) override;
  void SetFont(const std::string& face) override {
    face_ = face;
    ApplyFont();
  }
  void DrawString(int x, int y, const std::string& text) override;
  print::EndAnswer End() override;
  void Abort() noexcept override { Discard(); }

 private:
  std::string face_;
  DcHandle dc_;
  FontHandle font_;
  HGDIOBJ originalFont_ = nullptr;
  bool printing_ = false;

  // Makes the face current at 8 points in the device's pixels.
  void ApplyFont() {
    const int height = -::MulDiv(8, ::GetDeviceCaps(dc_.get(), LOGPIXELSY), 72);
    FontHandle created(::CreateFontW(
        height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, Wide(face_).c_str()));
    if (!created) throw print::DeviceError{{}, "The printer's font could not be made"};
    const HGDIOBJ previous = ::SelectObject(dc_.get(), created.get());
    if (!originalFont_) originalFont_ = previous;
    font_ = std::move(created);
  }

  // Ends the job without printing it and lets go of the device; safe to call at any time.
  void Discard() noexcept {
    if (printing_) ::AbortDoc(dc_.get());
    printing_ = false;
    // A font still selected into a DC cannot be deleted.
    if (dc_ && originalFont_) ::SelectObject(dc_.get(), originalFont_);
    originalFont_ = nullptr;
    font_.reset();
    dc_.reset();
  }
};

print::StartAnswer GdiDevice::Start(const std::string& face) {
  using Outcome = print::StartAnswer::Outcome;
  // The print spooler's library, for the job (see LateBound.h). It is loaded before the default
  // printer is read: loading it brings the printer list up to date, and Wine only then enters the
  // default CUPS queue as the profile's default printer.
  const LibraryHandle spooler = LoadSpooler();
  if (!spooler) throw print::DeviceError{{}, "The print spooler cannot be loaded"};
  const std::optional<std::string> name = DefaultPrinterName();
  if (!name) return {Outcome::kNoDefaultPrinter, {}, {}, {}};
  const std::string shownName = TextFromSystem(*name);

  // A paused printer is not asked about: its queue takes the job and holds it until the printer
  // is resumed. Only a printer that refuses the job makes StartDoc fail.
  // A printer shared by a print server is opened through that server: when it cannot be reached
  // the spooler's error code says so.
  const auto refused = [&](const char* reason) {
    if (auto fault = print::SpoolerServerFault(*name, LastError())) return *fault;
    return print::StartAnswer{Outcome::kRefused, shownName, reason, {}};
  };
  ::SetLastError(0);
  DcHandle dc(::CreateDCA(nullptr, name->c_str(), nullptr, nullptr));
  if (!dc) return refused("could not be opened");
  DOCINFOA doc = {};
  doc.cbSize = sizeof(doc);
  doc.lpszDocName = "";
  ::SetLastError(0);
  if (::StartDocA(dc.get(), &doc) <= 0) return refused("could not start the job");

  dc_ = std::move(dc);
  printing_ = true;
  if (::StartPage(dc_.get()) <= 0) {
    Discard();
    return {Outcome::kRefused, shownName, "could not start the page", {}};
  }
  face_ = face;
  ApplyFont();
  return {Outcome::kStarted, shownName, {}, {}};
}

void GdiDevice::DrawString(int x, int y, const std::string& text) {
  // The DC's default alignment puts the text's top-left corner at the point.
  const std::wstring wide = Wide(text);
  if (!::TextOutW(dc_.get(), x, y, wide.data(), static_cast<int>(wide.size())))
    throw print::DeviceError{print::DeviceError::Subject::kPrinter, "could not draw the text"};
}

print::EndAnswer GdiDevice::End() {
  if (::EndPage(dc_.get()) <= 0)
    throw print::DeviceError{print::DeviceError::Subject::kPrinter, "could not finish the page"};
  // The printer object aborts a job that was not taken, as it does after any failure.
  if (::EndDoc(dc_.get()) <= 0) return {false, {}};
  printing_ = false;
  Discard();
  return {};
}

}  // namespace

std::optional<print::StartAnswer> print::SpoolerServerFault(const std::string& printer,
                                                            std::uint32_t error) {
  using Outcome = StartAnswer::Outcome;
  // Only a printer named "\\SERVER\share" lives on another computer.
  if (printer.size() < 3 || printer.compare(0, 2, "\\\\") != 0) return std::nullopt;
  const std::string host = printer.substr(2, printer.find('\\', 2) - 2);
  if (host.empty()) return std::nullopt;
  Outcome outcome;
  switch (error) {
    case ERROR_BAD_NETPATH:  // no computer of that name answers on the network
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case RPC_S_SERVER_UNAVAILABLE:  // the server's spooler cannot be called
      outcome = Outcome::kServerUnreachable;
      break;
    case ERROR_SEM_TIMEOUT:  // the network's time-out for a server that went quiet
      outcome = Outcome::kServerSilent;
      break;
    default:
      return std::nullopt;
  }
  return StartAnswer{outcome, {}, {}, {TextFromSystem(host), 0}};
}

namespace print {
std::unique_ptr<Device> SystemDevice() { return std::make_unique<GdiDevice>(); }

void PrepareSystemDevice() noexcept {}
}  // namespace print

}  // namespace tavrel::platform
