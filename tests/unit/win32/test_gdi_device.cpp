// The Windows spooler's error codes read as a print server that cannot be reached or does not
// answer, and only where they mean that, with the message the program then shows.
#include "platform/base/Error.h"
#include "platform/print/Device.h"
#include "platform/print/Printer.h"
#include "platform/print/win32/SpoolerFault.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

using namespace tavrel::platform;

// A device whose job cannot start, with the answer given.
class StartFails final : public print::Device {
 public:
  explicit StartFails(print::StartAnswer answer) : answer_(std::move(answer)) {}
  print::StartAnswer Start(const std::string&) override { return answer_; }
  void SetFont(const std::string&) override {}
  void DrawString(int, int, const std::string&) override {}
  print::EndAnswer End() override { return {}; }
  void Abort() noexcept override {}

 private:
  print::StartAnswer answer_;
};

// Seen failing against a reading that took any failure on a shared printer for its server's
// (ERROR_ACCESS_DENIED said "cannot be reached").
TEST(SpoolerServerFault, NamesTheServerOnlyForItsOwnCodes) {
  struct Case {
    const char* printer;
    std::uint32_t error;
    const char* message;  // what the printer object says; "" when the code says nothing of a server
  };
  const Case cases[] = {
      {"\\\\PRINTS\\Laser", ERROR_BAD_NETPATH, "The print server PRINTS cannot be reached"},
      {"\\\\prints.example.com\\Laser", ERROR_HOST_UNREACHABLE,
       "The print server prints.example.com cannot be reached"},
      {"\\\\PRINTS\\Laser", ERROR_NETWORK_UNREACHABLE, "The print server PRINTS cannot be reached"},
      {"\\\\PRINTS\\Laser", RPC_S_SERVER_UNAVAILABLE, "The print server PRINTS cannot be reached"},
      {"\\\\PRINTS\\Laser", ERROR_SEM_TIMEOUT, "The print server PRINTS does not answer"},
      // The server answered: the printer's own refusal, or a share it does not have.
      {"\\\\PRINTS\\Laser", ERROR_ACCESS_DENIED, ""},
      {"\\\\PRINTS\\Laser", ERROR_BAD_NET_NAME, ""},
      {"\\\\PRINTS\\Laser", ERROR_INVALID_PRINTER_NAME, ""},
      {"\\\\PRINTS\\Laser", 0, ""},
      // A printer of this computer has no server to name.
      {"Laser", ERROR_BAD_NETPATH, ""},
      {"\\\\\\Laser", ERROR_BAD_NETPATH, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.printer) + " " + std::to_string(c.error));
    const std::optional<print::StartAnswer> fault = print::SpoolerServerFault(c.printer, c.error);
    ASSERT_EQ(fault.has_value(), *c.message != '\0');
    if (!fault) continue;
    Printer printer(std::make_unique<StartFails>(*fault));
    try {
      printer.BeginDoc();
      ADD_FAILURE() << "the job started";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
}

}  // namespace
