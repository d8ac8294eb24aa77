// The Linux print device, the program's printing module: Qt draws the page as the default CUPS
// printer's PDF, libcups queues it, on the job's own thread.
#include "platform/base/qt/QtText.h"
#include "platform/module/ModuleInfo.h"
#include "platform/print/Device.h"
#include "platform/print/PrintModule.h"
#include "platform/print/cups/Intake.h"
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
#include <QTimer>

#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

using Clock = print::JobThread::Clock;

// How long each of a job's two talks with the print server may take in all, before the page and
// after it: connecting, every request and every answer, however slowly it trickles in.
constexpr std::chrono::seconds kServerWait{10};
// How often a read or write that waits for the server looks at the deadline.
constexpr double kWaitSlice = 0.2;
// The most a connection to the print server may bring in, answers and their heads together: far
// beyond any real answer (a default printer's attributes are a few kilobytes), and libcups keeps
// every value it reads, so an answer that never ends would otherwise grow the program until the
// deadline.
constexpr std::uint64_t kMaxReceived = 1024 * 1024;
// How often the connections' intake is looked at while a job waits for the server: at the rate
// a local network brings bytes in, a few megabytes at most between two looks.
constexpr std::chrono::milliseconds kIntakeLook{10};

struct HttpCloser {
  void operator()(http_t* http) const { httpClose(http); }
};
struct IppDeleter {
  void operator()(ipp_t* ipp) const { ippDelete(ipp); }
};
struct AddressListDeleter {
  void operator()(http_addrlist_t* list) const { httpAddrFreeList(list); }
};
using Http = std::unique_ptr<http_t, HttpCloser>;
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// The print server that libcups uses (CUPS_SERVER, client.conf, or its own default) and every
// address it has, so that the connections to it, Qt's too, can be cut when the deadline passes.
// Set on the job's thread; cut from any thread.
class ServerLink {
 public:
  // Looks the server up; the addresses it resolves to, or nothing when it does not resolve.
  std::unique_ptr<http_addrlist_t, AddressListDeleter> Resolve() {
    const std::string host = cupsServer();
    const int port = ippPort();
    // A local socket is named by its path, which has no port.
    const print::Server server{host, !host.empty() && host.front() == '/' ? 0 : port};
    std::unique_ptr<http_addrlist_t, AddressListDeleter> list(
        httpAddrGetList(host.c_str(), AF_UNSPEC, std::to_string(port).c_str()));
    std::vector<sockaddr_storage> addresses;
    for (const http_addrlist_t* entry = list.get(); entry; entry = entry->next) {
      sockaddr_storage address{};
      std::memcpy(&address, &entry->addr,
                  std::min<std::size_t>(sizeof address, httpAddrLength(&entry->addr)));
      addresses.push_back(address);
    }
    const std::lock_guard lock(mutex_);
    server_ = server;
    addresses_ = std::move(addresses);
    return list;
  }

  print::Server Server() {
    const std::lock_guard lock(mutex_);
    return server_;
  }

  // Shuts down every socket of the process that is connected to the server: whatever waits on
  // one (libcups under Qt too, which keeps its own connections) fails at once.
  void Cut() noexcept {
    ForEachServerSocket([](int fd) { shutdown(fd, SHUT_RDWR); });
  }

  // Cuts every connection when one of them has brought in more than kMaxReceived: libcups reads
  // Qt's answers on connections of its own, whose reading nothing else can bound. The kernel
  // counts what a TCP connection received; a local socket is the machine's own scheduler.
  void CutWhenOversized() noexcept {
    bool over = false;
    ForEachServerSocket([&](int fd) {
      if (const auto received = print::BytesReceived(fd); received && *received > kMaxReceived)
        over = true;
    });
    if (!over) return;
    oversized_ = true;
    Cut();
  }

  // Whether CutWhenOversized cut the connections.
  bool Oversized() const noexcept { return oversized_; }

 private:
  std::mutex mutex_;
  print::Server server_;
  std::vector<sockaddr_storage> addresses_;
  std::atomic<bool> oversized_ = false;

  template <class Action>
  void ForEachServerSocket(const Action& action) noexcept {
    const std::lock_guard lock(mutex_);
    if (addresses_.empty()) return;
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (const dirent* entry = readdir(dir)) {
      char* end = nullptr;
      const long fd = std::strtol(entry->d_name, &end, 10);
      if (end == entry->d_name || *end != '\0' || fd == dirfd(dir)) continue;
      sockaddr_storage peer{};
      socklen_t length = sizeof peer;
      if (getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        continue;
      for (const sockaddr_storage& address : addresses_) {
        if (SameAddress(peer, address)) {
          action(static_cast<int>(fd));
          break;
        }
      }
    }
    closedir(dir);
  }

  static bool SameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family) return false;
    if (a.ss_family == AF_INET) {
      const auto& x = reinterpret_cast<const sockaddr_in&>(a);
      const auto& y = reinterpret_cast<const sockaddr_in&>(b);
      return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
      const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
      const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
      return x.sin6_port == y.sin6_port &&
             std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    if (a.ss_family == AF_UNIX) {
      const auto& x = reinterpret_cast<const sockaddr_un&>(a);
      const auto& y = reinterpret_cast<const sockaddr_un&>(b);
      return std::strncmp(x.sun_path, y.sun_path, sizeof x.sun_path) == 0;
    }
    return false;
  }
};

// libcups calls this whenever a read or write has waited kWaitSlice: go on waiting until the
// deadline.
int BeforeDeadline(http_t* /*http*/, void* deadline) {
  return Clock::now() < *static_cast<const Clock::time_point*>(deadline) ? 1 : 0;
}

// A connection of our own to the print server, every wait on it bounded by `deadline`; nothing
// when the server cannot be reached.
Http Connect(ServerLink& link, const Clock::time_point& deadline) {
  const auto list = link.Resolve();
  if (!list) return nullptr;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  if (left.count() <= 0) return nullptr;
  const std::string host = cupsServer();
  Http http(httpConnect2(host.c_str(), ippPort(), list.get(), AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(left.count()), nullptr));
  if (http)
    httpSetTimeout(http.get(), kWaitSlice, BeforeDeadline,
                   const_cast<Clock::time_point*>(&deadline));
  return http;
}

// Reads an IPP answer's body off the connection whole, then hands it to ippReadIO; tells apart an
// answer that stops coming (the deadline, the end of the data, a dropped connection) from one that
// cannot be a print server's: its first bytes must carry an IPP version (1.x or 2.x) and the
// request's id, and it must end within kMaxReceived. Read whole first, so that what never ends is
// known at once, before libcups has kept any of it.
struct AnswerReader {
  http_t* http;
  const Clock::time_point* deadline;
  int requestId;
  std::string body;
  std::size_t parsed = 0;
  bool stopped = false;  // the answer stopped coming before it was whole
  bool foreign = false;  // what came is not an IPP answer to the request

  // Reads the body to its end; false when it stopped or is foreign.
  bool Fetch() {
    char buffer[16384];
    while (Clock::now() < *deadline) {
      const ssize_t n = httpRead2(http, buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0) {
        (httpError(http) == EINVAL ? foreign : stopped) = true;
        return false;
      }
      body.append(buffer, static_cast<std::size_t>(n));
      if (!Plausible() || body.size() > kMaxReceived) {
        foreign = true;
        return false;
      }
    }
    stopped = true;
    return false;
  }

  static ssize_t Read(void* context, ipp_uchar_t* buffer, size_t bytes) {
    auto& r = *static_cast<AnswerReader*>(context);
    const std::size_t got = std::min(bytes, r.body.size() - r.parsed);
    // The body ended before the answer was whole: it stopped coming.
    if (got < bytes) r.stopped = true;
    std::memcpy(buffer, r.body.data() + r.parsed, got);
    r.parsed += got;
    return static_cast<ssize_t>(got);
  }

  bool Plausible() const {
    const auto* head = reinterpret_cast<const unsigned char*>(body.data());
    const std::size_t seen = body.size();
    if (seen >= 1 && head[0] != 1 && head[0] != 2) return false;
    if (seen >= 2 && head[1] > 2) return false;
    if (seen < 8) return true;
    const int id = (head[4] << 24) | (head[5] << 16) | (head[6] << 8) | head[7];
    return id == requestId;
  }
};

enum class Reply { kAnswered, kSilent, kGarbled };

// Sends `request` with the file `document` after it (or none) and reads the answer by the
// deadline; `response` holds the server's IPP answer when there is one. The HTTP status of a
// refusal (not found, forbidden) is an answer too. `sent` says whether the whole request, the
// document with it, went out to the server before any answer came.
Reply Exchange(http_t* http, Ipp request, const char* resource, const QByteArray& document,
               const Clock::time_point& deadline, Ipp& response, bool& sent) {
  const int id = ippGetRequestId(request.get());
  sent = false;
  http_status_t status =
      cupsSendRequest(http, request.get(), resource, ippLength(request.get()) + document.size());
  if (status == HTTP_STATUS_CONTINUE && !document.isEmpty())
    status = cupsWriteRequestData(http, document.constData(), document.size());
  // libcups has written the last byte out by the time it says to go on.
  sent = status == HTTP_STATUS_CONTINUE;
  // A status that came early is only the answer's first line: the rest of its head follows.
  if (status != HTTP_STATUS_ERROR) {
    do status = httpUpdate(http);
    while (status == HTTP_STATUS_CONTINUE && Clock::now() < deadline);
  }
  if (status == HTTP_STATUS_CONTINUE) return Reply::kSilent;
  if (status == HTTP_STATUS_ERROR)
    return httpError(http) == EINVAL && Clock::now() < deadline ? Reply::kGarbled : Reply::kSilent;
  if (status != HTTP_STATUS_OK) return Reply::kAnswered;
  const char* type = httpGetField(http, HTTP_FIELD_CONTENT_TYPE);
  if (!type || std::strncmp(type, "application/ipp", 15) != 0) return Reply::kGarbled;
  AnswerReader reader{http, &deadline, id, {}};
  if (!reader.Fetch()) return reader.foreign ? Reply::kGarbled : Reply::kSilent;
  Ipp answer(ippNew());
  ipp_state_t state;
  while ((state = ippReadIO(&reader, AnswerReader::Read, 1, nullptr, answer.get())) !=
         IPP_STATE_DATA)
    if (state == IPP_STATE_ERROR || reader.stopped)
      return reader.stopped ? Reply::kSilent : Reply::kGarbled;
  response = std::move(answer);
  return Reply::kAnswered;
}

// Whether the print server can be reached and answers as one: a connection and one short request
// within the deadline. Returns the answer that ends the job's start, or nothing when it answered.
std::optional<print::StartAnswer> CheckServer(ServerLink& link, const Clock::time_point& deadline) {
  using Outcome = print::StartAnswer::Outcome;
  const Http http = Connect(link, deadline);
  if (!http) return print::StartAnswer{Outcome::kServerUnreachable, {}, {}, link.Server()};
  Ipp response;
  bool sent = false;
  switch (Exchange(http.get(), Ipp(ippNewRequest(IPP_OP_CUPS_GET_DEFAULT)), "/", {}, deadline,
                   response, sent)) {
    case Reply::kSilent:
      return print::StartAnswer{Outcome::kServerSilent, {}, {}, link.Server()};
    case Reply::kGarbled:
      return print::StartAnswer{Outcome::kServerGarbled, {}, {}, link.Server()};
    case Reply::kAnswered:
      break;
  }
  return std::nullopt;
}

// Queues the finished PDF on the queue in one request, the page with it: a request that does not
// reach the server whole leaves no job there.
print::EndAnswer QueueJob(ServerLink& link, const std::string& queue, const QByteArray& pdf,
                          const Clock::time_point& deadline) {
  using Outcome = print::StartAnswer::Outcome;
  const Http http = Connect(link, deadline);
  if (!http) return {false, {}, Outcome::kServerUnreachable, link.Server()};
  Ipp request(ippNewRequest(IPP_OP_PRINT_JOB));
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                   "/printers/%s", queue.c_str());
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // The job's name is empty, and its document has none.
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "");
  ippAddString(request.get(), IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               CUPS_FORMAT_PDF);
  const std::string resource = "/printers/" + queue;
  Ipp response;
  bool sent = false;
  switch (
      Exchange(http.get(), std::move(request), resource.c_str(), pdf, deadline, response, sent)) {
    case Reply::kSilent:
      return {false, {}, Outcome::kServerSilent, link.Server(), sent};
    case Reply::kGarbled:
      return {false, {}, Outcome::kServerGarbled, link.Server()};
    case Reply::kAnswered:
      break;
  }
  if (!response) return {false, "the print server refused the request", {}, {}};
  if (ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    ipp_attribute_t* message = ippFindAttribute(response.get(), "status-message", IPP_TAG_TEXT);
    const char* text = message ? ippGetString(message, 0, nullptr) : nullptr;
    return {false, text ? text : ippErrorString(ippGetStatusCode(response.get())), {}, {}};
  }
  return {};
}

// One job at a time on the default printer. Every step runs on the job's own thread; the ones
// that talk to the print server keep the window painting while they wait, until their deadline.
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
  ServerLink link_;
  // The members below belong to the job's thread.
  std::string face_;
  std::string printerName_;
  // Declared in this order so the painter is gone before the printer, and both before the file.
  std::unique_ptr<QTemporaryFile> file_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;

  print::StartAnswer StartOnThread(const std::string& face, const Clock::time_point& deadline);
  // The job thread's Wait, with the connections' intake bounded meanwhile (CutWhenOversized).
  print::JobThread::WaitEnd WaitWatched(const std::function<void()>& work,
                                        const Clock::time_point& deadline);
  print::EndAnswer EndOnThread(const Clock::time_point& deadline);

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
  const Clock::time_point deadline = Clock::now() + kServerWait;
  print::StartAnswer answer;
  const auto end = WaitWatched([&] { answer = StartOnThread(face, deadline); }, deadline);
  if (link_.Oversized() || end == print::JobThread::WaitEnd::kDeadline) {
    // Whatever the work began before it was cut short goes, and the server is named.
    Abort();
    return {link_.Oversized() ? print::StartAnswer::Outcome::kServerGarbled
                              : print::StartAnswer::Outcome::kServerSilent,
            {},
            {},
            link_.Server()};
  }
  return answer;
}

print::JobThread::WaitEnd CupsDevice::WaitWatched(const std::function<void()>& work,
                                                  const Clock::time_point& deadline) {
  QTimer intake;
  intake.setInterval(kIntakeLook);
  QObject::connect(&intake, &QTimer::timeout, [this] { link_.CutWhenOversized(); });
  intake.start();
  return thread_.Wait(work, deadline, [this] { link_.Cut(); });
}

print::StartAnswer CupsDevice::StartOnThread(const std::string& face,
                                             const Clock::time_point& deadline) {
  using Outcome = print::StartAnswer::Outcome;
  if (std::optional<print::StartAnswer> failed = CheckServer(link_, deadline)) return *failed;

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
  const Clock::time_point deadline = Clock::now() + kServerWait;
  print::EndAnswer answer{false, {}, {}, {}};
  const auto end = WaitWatched([&] { answer = EndOnThread(deadline); }, deadline);
  if (link_.Oversized() && !answer.taken) {
    Abort();
    return {false, {}, print::StartAnswer::Outcome::kServerGarbled, link_.Server()};
  }
  // A job the server took whole stays taken, even when its answer came at the last moment.
  if (end == print::JobThread::WaitEnd::kDeadline && !answer.taken) {
    Abort();
    // The work has ended by now, cut short: whether the page had gone out is in its answer.
    return {false, {}, print::StartAnswer::Outcome::kServerSilent, link_.Server(), answer.sent};
  }
  return answer;
}

print::EndAnswer CupsDevice::EndOnThread(const Clock::time_point& deadline) {
  using Subject = print::DeviceError::Subject;
  if (!painter_->end()) throw print::DeviceError{Subject::kPage, "could not be finished"};
  QFile file(file_->fileName());
  const bool read = file.open(QIODevice::ReadOnly);
  const QByteArray pdf = read ? file.readAll() : QByteArray();
  Discard();
  if (!read || pdf.isEmpty()) throw print::DeviceError{Subject::kPage, "was lost"};
  return QueueJob(link_, printerName_.substr(0, printerName_.find('/')), pdf, deadline);
}

class CupsDeviceFactory final : public print::DeviceFactory {
 public:
  std::unique_ptr<print::Device> CreateDevice() override { return std::make_unique<CupsDevice>(); }
};

}  // namespace
}  // namespace tavrel::platform

TAVREL_MODULE_ENTRY(tavrel_print_module, tavrel::platform::PrintModuleInfo,
                    tavrel::platform::CupsDeviceFactory)
