// The Linux print device, the program's printing module: Qt draws the page as the default CUPS
// printer's PDF, libcups queues it, on the job's own thread.
#include "platform/module/ModuleInfo.h"
#include "platform/module/qt/QtText.h"
#include "platform/print/Device.h"
#include "platform/print/cups/JobThread.h"

#include <cups/cups.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPoint>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QTemporaryFile>

#include <memory>
#include <optional>
#include <string>

namespace tavrel::platform {
namespace {

// What CUPS says of a destination, as plain data.
struct Destination {
  bool found = false;
  // A stopped queue (cupsdisable, or a backend that failed) still takes jobs and holds them until
  // it is restarted; only one that refuses them fails the job.
  bool accepting = true;
  int dpi = 0;  // the default resolution; 0 when CUPS names none
};

struct DestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct DestInfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};

// `name` is Qt's printer name: the CUPS queue, or "queue/instance".
Destination QueryDestination(const std::string& name) {
  Destination result;
  const auto slash = name.find('/');
  const std::string queue = name.substr(0, slash);
  const std::string instance = slash == std::string::npos ? std::string() : name.substr(slash + 1);
  std::unique_ptr<cups_dest_t, DestDeleter> dest(cupsGetNamedDest(
      CUPS_HTTP_DEFAULT, queue.c_str(), instance.empty() ? nullptr : instance.c_str()));
  if (!dest) return result;
  result.found = true;

  if (const char* accepting =
          cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options))
    result.accepting = std::string(accepting) != "false" && std::string(accepting) != "0";

  std::unique_ptr<cups_dinfo_t, DestInfoDeleter> info(
      cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()));
  if (!info) return result;
  if (ipp_attribute_t* resolution =
          cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution")) {
    int y = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    const int x = ippGetResolution(resolution, 0, &y, &units);
    result.dpi = units == IPP_RES_PER_CM ? static_cast<int>(x * 2.54 + 0.5) : x;
  }
  return result;
}

// Queues the finished PDF on the queue; the job's id, or 0 with CUPS's reason in `error`. A job
// that could not be sent whole is cancelled, so nothing partial waits in the queue.
int QueueJob(const std::string& queue, const QByteArray& pdf, std::string& error) {
  const auto reason = [] {
    const char* text = cupsLastErrorString();
    return std::string(text ? text : "unknown error");
  };
  // The job's name and its document's name are both empty.
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), "", 0, nullptr);
  if (job == 0) {
    error = reason();
    return 0;
  }
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, nullptr, CUPS_FORMAT_PDF, 1) !=
          HTTP_STATUS_CONTINUE ||
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size())) !=
          HTTP_STATUS_CONTINUE ||
      cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str()) != IPP_STATUS_OK) {
    error = reason();
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    return 0;
  }
  return job;
}

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};

// How long the print server gets to take the connection, and then to answer.
constexpr int kServerWaitMs = 10000;

// Whether the print server that libcups uses (CUPS_SERVER, client.conf, or its own default) can
// be reached and answers: a connection and one short request, each within kServerWaitMs. libcups
// itself waits a minute for every request to a server that takes the connection and never
// answers, and Qt makes several. Returns the answer that ends the job's start, or nothing when
// the server answered.
std::optional<print::StartAnswer> CheckServer() {
  using Outcome = print::StartAnswer::Outcome;
  const std::string host = cupsServer();
  // A local socket is named by its path, which has no port.
  const print::Server server{host, !host.empty() && host.front() == '/' ? 0 : ippPort()};
  std::unique_ptr<http_t, HttpCloser> http(httpConnect2(
      host.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kServerWaitMs, nullptr));
  if (!http) return print::StartAnswer{Outcome::kServerUnreachable, {}, {}, server};
  httpSetTimeout(http.get(), kServerWaitMs / 1000.0, nullptr, nullptr);
  const std::unique_ptr<ipp_t, IppDeleter> response(
      cupsDoRequest(http.get(), ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/"));
  // A refusal (not found, forbidden) is an answer too; no response and a client-side error is
  // a connection that timed out or was dropped.
  if (!response && cupsLastError() >= IPP_STATUS_ERROR_INTERNAL)
    return print::StartAnswer{Outcome::kServerSilent, {}, {}, server};
  return std::nullopt;
}

// One job at a time on the default printer. Every step runs on the job's own thread; the ones
// that talk to the print server keep the window painting while they wait.
class CupsDevice final : public print::Device {
 public:
  ~CupsDevice() override { Abort(); }
  print::StartAnswer Start(const std::string& face) override;
  void SetFont(const std::string& face) override {
    thread_.Run([&] {
      face_ = face;
      ApplyFont();
    });
  }
  void DrawString(int x, int y, const std::string& text) override;
  print::EndAnswer End() override;
  void Abort() noexcept override {
    try {
      thread_.Run([this] { Discard(); });
    } catch (...) {
      // Discard raises nothing; only posting the work to the thread could.
    }
  }

 private:
  print::JobThread thread_;
  // The members below belong to the job's thread.
  std::string face_;
  std::string printerName_;
  // Declared in this order so the painter is gone before the printer, and both before the file.
  std::unique_ptr<QTemporaryFile> file_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;

  print::StartAnswer StartOnThread(const std::string& face);
  print::EndAnswer EndOnThread();

  void ApplyFont() {
    QFont font(ToQt(face_));
    // Points, which Qt turns into pixels at the printer's resolution.
    font.setPointSize(8);
    painter_->setFont(font);
  }

  void Discard() noexcept {
    if (painter_ && painter_->isActive()) {
      printer_->abort();
      painter_->end();
    }
    painter_.reset();
    printer_.reset();
    file_.reset();
  }
};

print::StartAnswer CupsDevice::Start(const std::string& face) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw print::DeviceError{{}, "Printing needs the application object"};
  print::StartAnswer answer;
  thread_.Wait([&] { answer = StartOnThread(face); });
  return answer;
}

print::StartAnswer CupsDevice::StartOnThread(const std::string& face) {
  using Outcome = print::StartAnswer::Outcome;
  if (std::optional<print::StartAnswer> failed = CheckServer()) return *failed;

  const QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) return {Outcome::kNoDefaultPrinter, {}, {}, {}};
  const std::string name = info.printerName().toStdString();
  const Destination dest = QueryDestination(name);
  if (!dest.found) return {Outcome::kNoDefaultPrinter, {}, {}, {}};
  if (!dest.accepting) return {Outcome::kRefused, name, "is not accepting jobs", {}};

  // Qt writes the page to this file instead of queueing it itself, because its own queueing
  // drops CUPS's answer: a refused job would vanish without a word.
  auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + "/tavrel-print-XXXXXX");
  if (!file->open())
    throw print::DeviceError{
        {}, "Could not create the print file: " + file->errorString().toStdString()};
  file->close();

  auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
  // Qt's high resolution is its own fixed figure; the page is in the printer's pixels.
  if (dest.dpi > 0) printer->setResolution(dest.dpi);
  printer->setFullPage(false);
  printer->setDocName(QString());
  // A name without ".pdf" keeps the printer's own page layout while Qt writes to the file.
  printer->setOutputFileName(file->fileName());

  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(printer.get()))
    return {Outcome::kRefused, name, "could not start the job", {}};

  printerName_ = name;
  face_ = face;
  file_ = std::move(file);
  printer_ = std::move(printer);
  painter_ = std::move(painter);
  ApplyFont();
  return {Outcome::kStarted, name, {}, {}};
}

void CupsDevice::DrawString(int x, int y, const std::string& text) {
  thread_.Run([&] {
    QPainter& painter = *painter_;
    // drawText places the baseline at the point; the caller's point is the text's top-left.
    const int ascent = QFontMetrics(painter.font(), printer_.get()).ascent();
    painter.drawText(QPoint(x, y + ascent), ToQt(text));
  });
}

print::EndAnswer CupsDevice::End() {
  print::EndAnswer answer;
  thread_.Wait([&] { answer = EndOnThread(); });
  return answer;
}

print::EndAnswer CupsDevice::EndOnThread() {
  using Subject = print::DeviceError::Subject;
  if (!painter_->end()) throw print::DeviceError{Subject::kPage, "could not be finished"};
  QFile file(file_->fileName());
  const bool read = file.open(QIODevice::ReadOnly);
  const QByteArray pdf = read ? file.readAll() : QByteArray();
  Discard();
  if (!read || pdf.isEmpty()) throw print::DeviceError{Subject::kPage, "was lost"};
  std::string reason;
  if (QueueJob(printerName_.substr(0, printerName_.find('/')), pdf, reason) == 0)
    return {false, reason};
  return {};
}

class CupsDeviceFactory final : public print::DeviceFactory {
 public:
  std::unique_ptr<print::Device> CreateDevice() override { return std::make_unique<CupsDevice>(); }
};

}  // namespace
}  // namespace tavrel::platform

TAVREL_MODULE_ENTRY(tavrel_print_module, tavrel::platform::PrintModuleInfo,
                    tavrel::platform::CupsDeviceFactory)
