// Print jobs on the system's default printer: one page of text placed at device pixels.
#pragma once

#include <memory>
#include <string>

namespace tavrel::platform {

namespace print {
class Device;
struct DeviceError;
}  // namespace print

// The message of the Error that starting a job raises when the system has no default printer.
inline constexpr const char* kNoDefaultPrinter = "There is no default printer currently selected";

// Readies the system's printing for the window's jobs; called as the window starts (on Linux the
// printing module is then held open, so a later upgrade does not change what prints).
void PreparePrinting() noexcept;

// One print job at a time, on the printer that is the system's default when the job begins.
// Every failure raises Error. A failure after the job has begun aborts the job first, so nothing
// half-drawn stays queued; destroying the object with a job still open aborts it too.
// Linux: needs the program's QGuiApplication (or QApplication) to exist.
class Printer {
 public:
  // On the system's own device. Linux: raises Error when the printing module cannot be loaded.
  Printer();
  // On `device` (tests).
  explicit Printer(std::unique_ptr<print::Device> device);
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Starts a job with an empty document name and its one page. Raises Error with
  // kNoDefaultPrinter when there is no default printer, and Error when the print server cannot
  // be reached, does not answer in time or answers with something that is not a print server
  // (naming the server), when the printer refuses the job (naming the printer) or when a job is
  // already open; nothing is queued then. Cancelled (no message) when the user closed the window
  // while the job waited for the server. A paused or
  // stopped printer whose queue still accepts jobs takes the job, which waits in the queue until
  // the printer is resumed.
  void BeginDoc();
  // The face (UTF-8) of the canvas's font, which is 8 points at the printer's resolution. May be
  // set before or during the job; it applies to the text drawn after it.
  void SetFontName(const std::string& face);
  // Draws UTF-8 text with its top-left corner at (x, y): device pixels from the top-left corner
  // of the printable area.
  void PrintText(int x, int y, const std::string& text);
  // Ends the page and the job and hands the job to the printer; Error when it was not taken,
  // the print server's message when the server gave no answer in time (or, when the page had
  // been sent whole, one saying that it was sent and not confirmed), Cancelled as BeginDoc.
  void EndDoc();
  // Discards the open job, if any; nothing of it is printed.
  void Abort();
  bool Printing() const;

 private:
  std::unique_ptr<print::Device> device_;
  std::string face_;
  std::string printerName_;  // of the open job, for messages
  bool printing_ = false;

  // Aborts the open job and raises the message for `error`.
  [[noreturn]] void Fail(const print::DeviceError& error);
};

}  // namespace tavrel::platform
