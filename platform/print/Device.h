// What a system's printing backend does for the printer object: start, draw, end and abort one
// job on the default printer, over plain data. The Linux printing module implements it.
#pragma once

#include <memory>
#include <string>

namespace tavrel::platform::print {

// A failure the system reports during a job, as the words the printer object puts in its message.
struct DeviceError {
  enum class Subject {
    kNone,     // the phrase is the whole message
    kPrinter,  // "The printer \"NAME\" " + phrase
    kPage,     // "The page for the printer \"NAME\" " + phrase
  };
  Subject subject = Subject::kNone;
  std::string phrase;
};

// The print server that holds the default printer: a host name or address and its port, or the
// path of a local socket (port 0); a server reached without a port has port 0 too.
struct Server {
  std::string host;  // UTF-8; an IPv6 address may come with or without its brackets
  int port = 0;
};

// The device's answer to starting a job.
struct StartAnswer {
  enum class Outcome {
    kStarted,
    kNoDefaultPrinter,
    kRefused,
    kServerUnreachable,  // no connection to the print server: refused, no such name, no route
    kServerSilent,       // the server took the connection but gave no whole answer in time
    kServerGarbled,      // what came back cannot be a print server's answer
  };
  Outcome outcome = Outcome::kStarted;
  std::string printer;  // the default printer's name (UTF-8), unless there is none
  std::string reason;   // when refused: what the printer did, e.g. "is not accepting jobs"
  Server server;        // for the server outcomes
};

// The device's answer to ending a job.
struct EndAnswer {
  bool taken = true;
  std::string reason;  // when not taken: the system's reason, or empty when it gives none
  // When not taken because the print server gave no whole answer in time: kServerSilent, with
  // the server; kStarted otherwise.
  StartAnswer::Outcome server = StartAnswer::Outcome::kStarted;
  Server where{};
  // With kServerSilent: whether the whole job, the page with it, had gone out to the server, so
  // only the server's confirmation is missing and the page may well print.
  bool sent = false;
};

// One job at a time; the printer object keeps the job state and calls these only in order:
// Start, then SetFont and DrawString, then End. Any call but Abort may raise DeviceError; the
// printer object then calls Abort, which must be safe at any moment, job or no job.
class Device {
 public:
  virtual ~Device() = default;
  // Starts a job with an empty document name and its one page on the printer that is the
  // system's default now, with `face` at 8 points at the printer's resolution. Anything but
  // kStarted leaves nothing queued. The talk with the print server has one deadline, and so has
  // End's. Raises Cancelled when the user closed the window meanwhile.
  virtual StartAnswer Start(const std::string& face) = 0;
  // The face (UTF-8) of the text drawn after it, during a job.
  virtual void SetFont(const std::string& face) = 0;
  // UTF-8 text with its top-left corner at (x, y), device pixels from the top-left corner of
  // the printable area.
  // (Not DrawText: <windows.h> makes that name a macro.)
  virtual void DrawString(int x, int y, const std::string& text) = 0;
  // Ends the page and the job and hands the job to the printer whole, or nothing of it.
  virtual EndAnswer End() = 0;
  // Discards the open job, if any; nothing of it is printed.
  virtual void Abort() noexcept = 0;
};

// The system's own device, for each printer object made without one: the GDI device on Windows,
// on Linux one from the printing module. Defined with the system's device.
std::unique_ptr<Device> SystemDevice();

// Readies what SystemDevice needs, as the window starts. On Linux it finds, checks and holds
// open the printing module, which the first job then loads from that open file: an upgrade
// while the window is open puts another build's module at its path. Nothing on Windows.
void PrepareSystemDevice() noexcept;

// Makes a device for each printer object; the Linux printing module's entry point hands one out.
class DeviceFactory {
 public:
  virtual std::unique_ptr<Device> CreateDevice() = 0;

 protected:
  ~DeviceFactory() = default;
};

}  // namespace tavrel::platform::print
