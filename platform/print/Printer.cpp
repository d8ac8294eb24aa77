// The printer object: one job at a time over a system's print device, and every message the
// program shows about printing.
#include "platform/print/Printer.h"

#include "platform/base/Error.h"
#include "platform/print/Device.h"

#include <utility>

namespace tavrel::platform {
namespace {

std::string Quoted(const std::string& printer) {
  return "\"" + printer + "\"";
}

std::string ErrorText(const print::DeviceError& error, const std::string& printer) {
  switch (error.subject) {
    case print::DeviceError::Subject::kPrinter:
      return "The printer " + Quoted(printer) + " " + error.phrase;
    case print::DeviceError::Subject::kPage:
      return "The page for the printer " + Quoted(printer) + " " + error.phrase;
    case print::DeviceError::Subject::kNone:
      break;
  }
  return error.phrase;
}

// The server as the messages name it: "host:port", an IPv6 address in brackets before its port;
// a socket's path, or a host without a port, as it is.
std::string ServerText(const print::Server& server) {
  if (server.port <= 0) return server.host;
  // Host "::1" with port 631 becomes "[::1]:631", while "[::1]" keeps the brackets it has. front()
  // is reached only after a colon was found, so the host is not empty there.
  const bool bareIpv6 = server.host.find(':') != std::string::npos && server.host.front() != '[';
  return (bareIpv6 ? "[" + server.host + "]" : server.host) + ":" + std::to_string(server.port);
}

// The message for a print server that failed the job: kServerUnreachable, kServerSilent or
// kServerGarbled.
std::string ServerMessage(print::StartAnswer::Outcome outcome, const print::Server& server) {
  using Outcome = print::StartAnswer::Outcome;
  const std::string subject = "The print server " + ServerText(server);
  switch (outcome) {
    case Outcome::kServerUnreachable:
      return subject + " cannot be reached";
    case Outcome::kServerGarbled:
      return subject + " answers with something that is not a print server";
    // Stands for kServerSilent, the one outcome callers pass that has no case above.
    default:
      return subject + " does not answer";
  }
}

}  // namespace

void PreparePrinting() noexcept {
  print::PrepareSystemDevice();
}

Printer::Printer() : Printer(print::SystemDevice()) {}

Printer::Printer(std::unique_ptr<print::Device> device) : device_(std::move(device)) {}

// A job still open is discarded, not printed. The device's Abort is noexcept, so nothing can be
// thrown from here.
Printer::~Printer() {
  if (printing_) device_->Abort();
}

bool Printer::Printing() const {
  return printing_;
}

// Never returns: it drops the job, clears the state so that a new BeginDoc is possible, then
// throws the device's error as an Error. Callers rely on this and have no return after it.
void Printer::Fail(const print::DeviceError& error) {
  device_->Abort();
  printing_ = false;
  throw Error(ErrorText(error, printerName_));
}

void Printer::BeginDoc() {
  if (printing_) throw Error("Printing in progress");
  // Cleared first, so a failure while starting cannot name the previous job's printer.
  printerName_.clear();
  print::StartAnswer answer;
  try {
    answer = device_->Start(face_);
  } catch (const print::DeviceError& error) {
    // Only DeviceError is translated; the Cancelled that Start may raise goes on to the caller,
    // with printing_ still false.
    Fail(error);
  }
  // The refusals throw without Abort, because a Start that answers anything but kStarted leaves
  // nothing queued.
  switch (answer.outcome) {
    case print::StartAnswer::Outcome::kNoDefaultPrinter:
      throw Error(kNoDefaultPrinter);
    case print::StartAnswer::Outcome::kRefused:
      throw Error("The printer " + Quoted(answer.printer) + " " + answer.reason);
    case print::StartAnswer::Outcome::kServerUnreachable:
    case print::StartAnswer::Outcome::kServerSilent:
    case print::StartAnswer::Outcome::kServerGarbled:
      throw Error(ServerMessage(answer.outcome, answer.server));
    case print::StartAnswer::Outcome::kStarted:
      break;
  }
  // Kept for the messages of later failures, since the device names the printer only in this
  // answer.
  printerName_ = std::move(answer.printer);
  printing_ = true;
}

void Printer::SetFontName(const std::string& face) {
  // Remembered with or without a job: the next Start takes it, and it carries over from one job to
  // the next.
  face_ = face;
  if (!printing_) return;
  try {
    device_->SetFont(face_);
  } catch (const print::DeviceError& error) {
    Fail(error);
  }
}

void Printer::PrintText(int x, int y, const std::string& text) {
  if (!printing_) throw Error("Printer is not currently printing");
  try {
    device_->DrawString(x, y, text);
  } catch (const print::DeviceError& error) {
    // One failed drawing ends the whole job, so a further PrintText or EndDoc throws "Printer is
    // not currently printing".
    Fail(error);
  }
}

void Printer::EndDoc() {
  if (!printing_) throw Error("Printer is not currently printing");
  print::EndAnswer answer;
  try {
    answer = device_->End();
  } catch (const print::DeviceError& error) {
    Fail(error);
  }
  // kStarted here means that no print server was at fault. The other values are handled apart from
  // Fail because their messages name the server rather than the printer.
  if (!answer.taken && answer.server != print::StartAnswer::Outcome::kStarted) {
    device_->Abort();
    printing_ = false;
    // With the whole job sent, the page may still come out, so the message asks the user to check
    // instead of reporting a plain failure that invites a second copy.
    if (answer.server == print::StartAnswer::Outcome::kServerSilent && answer.sent)
      throw Error("The page was sent to the print server " + ServerText(answer.where) +
                  ", but the server did not confirm it: check whether the printer " +
                  Quoted(printerName_) + " printed it");
    throw Error(ServerMessage(answer.server, answer.where));
  }
  // The printer itself refused: for printer "Office" and reason "out of paper" the message reads:
  // The printer "Office" did not take the job: out of paper. Without a reason it stops after
  // "job".
  if (!answer.taken) {
    Fail({print::DeviceError::Subject::kPrinter,
          "did not take the job" + (answer.reason.empty() ? "" : ": " + answer.reason)});
  }
  printing_ = false;
}

// Needs no check of printing_, as the device accepts Abort with no job open.
void Printer::Abort() {
  device_->Abort();
  printing_ = false;
}

}  // namespace tavrel::platform
