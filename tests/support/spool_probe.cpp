// Windows test program: one page printed with the bare system calls, nothing of the program's own,
// to tell a fault of the system's spooler from one of ours. Prints one line a call, "NAME RESULT
// ERROR", and last "ok" or "failed at NAME"; exits 0 when every call succeeded.
// Usage: spool_probe gdi|raw
//   gdi   CreateDCA, StartDocA, StartPage, TextOutA, EndPage, EndDoc (as the program prints)
//   raw   OpenPrinterA, StartDocPrinterA, WritePrinter, EndDocPrinter (the spooler alone)
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string failedAt;

// Reports a call's result; `ok` says whether it succeeded.
void Report(const char* name, long long result, bool ok) {
  std::printf("%s %lld %lu\n", name, result, ok ? 0UL : ::GetLastError());
  if (!ok && failedAt.empty()) failedAt = name;
}

bool PrintGdi(const std::string& printer) {
  HDC dc = ::CreateDCA(nullptr, printer.c_str(), nullptr, nullptr);
  Report("CreateDCA", dc != nullptr, dc != nullptr);
  if (!dc) return false;
  DOCINFOA doc = {};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "";
  const int job = ::StartDocA(dc, &doc);
  Report("StartDocA", job, job > 0);
  if (job > 0) {
    const int page = ::StartPage(dc);
    Report("StartPage", page, page > 0);
    const BOOL text = ::TextOutA(dc, 200, 200, "spool probe", 11);
    Report("TextOutA", text, text != 0);
    const int pageEnd = ::EndPage(dc);
    Report("EndPage", pageEnd, pageEnd > 0);
    const int end = ::EndDoc(dc);
    Report("EndDoc", end, end > 0);
  }
  ::DeleteDC(dc);
  return failedAt.empty();
}

bool PrintRaw(const std::string& printer) {
  HANDLE handle = nullptr;
  const BOOL opened = ::OpenPrinterA(const_cast<char*>(printer.c_str()), &handle, nullptr);
  Report("OpenPrinterA", opened, opened != 0);
  if (!opened) return false;
  DOC_INFO_1A doc = {};
  doc.pDocName = const_cast<char*>("spool probe");
  doc.pDatatype = const_cast<char*>("RAW");
  const DWORD job = ::StartDocPrinterA(handle, 1, reinterpret_cast<BYTE*>(&doc));
  Report("StartDocPrinterA", job, job != 0);
  if (job) {
    static const char kPage[] =
        "%!PS\n/Courier findfont 12 scalefont setfont\n"
        "72 720 moveto (spool probe) show showpage\n";
    DWORD written = 0;
    const BOOL wrote = ::WritePrinter(handle, const_cast<char*>(kPage), sizeof kPage - 1, &written);
    Report("WritePrinter", wrote, wrote != 0 && written == sizeof kPage - 1);
    const BOOL ended = ::EndDocPrinter(handle);
    Report("EndDocPrinter", ended, ended != 0);
  }
  ::ClosePrinter(handle);
  return failedAt.empty();
}

}  // namespace

int main(int argc, char** argv) {
  const bool raw = argc > 1 && std::strcmp(argv[1], "raw") == 0;
  char device[512] = {};
  ::GetProfileStringA("windows", "device", "", device, sizeof device);
  std::string printer(device);
  printer = printer.substr(0, printer.find(','));
  std::printf("printer %s\n", printer.c_str());
  const bool ok = !printer.empty() && (raw ? PrintRaw(printer) : PrintGdi(printer));
  if (ok) {
    std::puts("ok");
  } else {
    std::printf("failed at %s\n", failedAt.empty() ? "GetProfileStringA" : failedAt.c_str());
  }
  return ok ? 0 : 1;
}
