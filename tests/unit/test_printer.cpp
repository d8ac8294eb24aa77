// The printer object's job state and messages, over a device of the test's own that records
// what it is asked and answers as each case tells it.
#include "platform/base/Error.h"
#include "platform/print/Device.h"
#include "platform/print/Printer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using tavrel::platform::Error;
using tavrel::platform::Printer;
using namespace tavrel::platform::print;

// What the device answers; it records every call in `calls`.
struct Script {
  // The name has quotes of its own, so the expected messages show it set between quotes unescaped:
  // The printer "Desk "A"" could not draw the text.
  StartAnswer start{StartAnswer::Outcome::kStarted, "Desk \"A\"", {}, {}};
  // Left at its defaults this counts as a job taken: the whole-job row ends with no message and no
  // abort.
  EndAnswer end;
  // At -1 it matches no call, since the device counts its draws from 0.
  int failDrawAt = -1;  // the DrawString call (0 first) that raises
  // The subject picks how the message opens: kPrinter gives "The printer", kPage gives "The page
  // for the printer", each followed by the quoted name and then this text.
  DeviceError drawError{DeviceError::Subject::kPrinter, "could not draw the text"};
  bool failEnd = false;
  DeviceError endError{DeviceError::Subject::kPage, "was lost"};
};

// Stands in for a real printer below the Printer object. Each call is logged before it answers or
// throws, so a failing call still shows in the log. The log belongs to the caller and must outlive
// the device, because Abort may write to it while the printer is being destroyed.
class FakeDevice final : public Device {
 public:
  FakeDevice(const Script& script, std::vector<std::string>& calls)
      : script_(script), calls_(calls) {}
  StartAnswer Start(const std::string& face) override {
    calls_.push_back("start " + face);
    return script_.start;
  }
  void SetFont(const std::string& face) override { calls_.push_back("font " + face); }
  void DrawString(int x, int y, const std::string& text) override {
    calls_.push_back("draw " + std::to_string(x) + "," + std::to_string(y) + " " + text);
    // The count moves on even when the call throws. With failDrawAt = 1 the first draw compares 0
    // and passes, the second compares 1 and throws, and a third would compare 2 and pass.
    if (draws_++ == script_.failDrawAt) throw script_.drawError;
  }
  EndAnswer End() override {
    calls_.push_back("end");
    // A throw is a different path from an answer that says the job was not taken; the rows cover
    // both, and both must lead to an abort.
    if (script_.failEnd) throw script_.endError;
    return script_.end;
  }
  void Abort() noexcept override { calls_.push_back("abort"); }

 private:
  Script script_;
  std::vector<std::string>& calls_;
  // Runs over the device's whole life; Start does not reset it, so a second job goes on counting
  // where the first stopped.
  int draws_ = 0;
};

// Rows fill these members by position, so their order matters; a row that leaves out the last one
// expects no job open after its steps.
struct Case {
  const char* name;
  Script script;
  std::function<void(Printer&)> steps;  // raises the printer's Error, or not
  const char* message;                  // the Error's message; "" when none is raised
  std::vector<std::string> calls;       // what the device saw, destruction included
  // The state once the steps have returned or thrown, while the printer still exists.
  bool printingAfter = false;
};

// The font is set before the job opens, so it reaches the device as Start's argument and no
// separate "font" call is logged. An Error from any step skips the rest, which is why rows with a
// failed start log nothing after "start Courier New".
void Job(Printer& printer) {
  printer.SetFontName("Courier New");
  printer.BeginDoc();
  printer.PrintText(200, 200, "one");
  printer.PrintText(200, 400, "two");
  printer.EndDoc();
}

// For rows where only the start answer matters; drawing and ending keep their defaults, though a
// failed start never gets that far.
Script Starting(const StartAnswer& start) {
  Script script;
  script.start = start;
  return script;
}

// Changes single members of a default script, so a row names just what differs from a job that
// succeeds.
Script With(const std::function<void(Script&)>& change) {
  Script script;
  change(script);
  return script;
}

// Seen failing against a printer object that did not abort after a device failure, did not abort
// on destruction with a job open, added ": " to a job not taken without a reason, and put a bare
// IPv6 address before its port without brackets.
TEST(PrinterObject, JobStateAndMessages) {
  // In the server rows a port of 0 leaves the address alone in the message, while any other port
  // follows it after a colon.
  const Case cases[] = {
      {"a whole job",
       {},
       Job,
       "",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end"}},
      {"the font set during the job reaches the device",
       {},
       [](Printer& p) {
         // No font was chosen yet, so Start gets an empty face and the log entry is "start " with
         // its trailing space.
         p.BeginDoc();
         p.SetFontName("Arial");
         p.EndDoc();
       },
       "",
       {"start ", "font Arial", "end"}},
      {"BeginDoc twice",
       {},
       [](Printer& p) {
         p.BeginDoc();
         // Refused before the device is asked, so there is no second "start". The first job stays
         // open, and the "abort" comes from the printer's destruction.
         p.BeginDoc();
       },
       "Printing in progress",
       {"start ", "abort"},
       true},
      {"PrintText before BeginDoc",
       {},
       [](Printer& p) { p.PrintText(1, 2, "x"); },
       "Printer is not currently printing",
       {}},
      {"EndDoc before BeginDoc",
       {},
       [](Printer& p) { p.EndDoc(); },
       "Printer is not currently printing",
       {}},
      {"EndDoc twice",
       {},
       [](Printer& p) {
         p.BeginDoc();
         p.EndDoc();
         // The first EndDoc closed the job, so this one raises without reaching the device, and
         // the log holds a single "end".
         p.EndDoc();
       },
       "Printer is not currently printing",
       {"start ", "end"}},
      {"no default printer",
       With([](Script& s) {
         // A job that never started has nothing to abort, so the log stops at "start", as it does
         // for each failed start.
         s.start = {StartAnswer::Outcome::kNoDefaultPrinter, {}, {}, {}};
       }),
       Job,
       "There is no default printer currently selected",
       {"start Courier New"}},
      {"a printer that refuses the job",
       With([](Script& s) {
         s.start = {StartAnswer::Outcome::kRefused, "Desk", "is not accepting jobs", {}};
       }),
       Job,
       "The printer \"Desk\" is not accepting jobs",
       {"start Courier New"}},
      {"a server that cannot be reached, by address and port",
       Starting({StartAnswer::Outcome::kServerUnreachable, {}, {}, {"127.0.0.1", 631}}),
       Job,
       "The print server 127.0.0.1:631 cannot be reached",
       {"start Courier New"}},
      {"a server that cannot be reached, by its socket's path",
       Starting({StartAnswer::Outcome::kServerUnreachable, {}, {}, {"/run/cups/cups.sock", 0}}),
       Job,
       "The print server /run/cups/cups.sock cannot be reached",
       {"start Courier New"}},
      {"a server that cannot be reached, by a name without a port",
       Starting({StartAnswer::Outcome::kServerUnreachable, {}, {}, {"PRINTS", 0}}),
       Job,
       "The print server PRINTS cannot be reached",
       {"start Courier New"}},
      {"a silent server, by name and port",
       Starting({StartAnswer::Outcome::kServerSilent, {}, {}, {"print.example.invalid", 8631}}),
       Job,
       "The print server print.example.invalid:8631 does not answer",
       {"start Courier New"}},
      {"a server that answers with something else",
       Starting({StartAnswer::Outcome::kServerGarbled, {}, {}, {"127.0.0.1", 8631}}),
       Job,
       "The print server 127.0.0.1:8631 answers with something that is not a print server",
       {"start Courier New"}},
      {"a server that stops answering as the job ends",
       With([](Script& s) {
         // The server's failure comes in End's answer, not as an exception, and is worded as it
         // would be at the start. The job is open by now, so "abort" follows "end".
         s.end = {false, {}, StartAnswer::Outcome::kServerSilent, {"print.example.invalid", 631}};
       }),
       Job,
       "The print server print.example.invalid:631 does not answer",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end", "abort"}},
      {"a server that took the page whole and did not confirm it",
       With([](Script& s) {
         // The last member says the whole page had been sent. Together with kServerSilent it
         // changes the message, since the page may have been printed; the printer's name in it
         // comes from Start's answer.
         s.end = {false, {}, StartAnswer::Outcome::kServerSilent, {"127.0.0.1", 8631}, true};
       }),
       Job,
       "The page was sent to the print server 127.0.0.1:8631, but the server did not confirm "
       "it: check whether the printer \"Desk \"A\"\" printed it",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end", "abort"}},
      {"a server that answered with something else once it had the page",
       With([](Script& s) {
         // The same flag with kServerGarbled changes nothing: the message is the ordinary one for
         // that outcome.
         s.end = {false, {}, StartAnswer::Outcome::kServerGarbled, {"127.0.0.1", 8631}, true};
       }),
       Job,
       "The print server 127.0.0.1:8631 answers with something that is not a print server",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end", "abort"}},
      {"an IPv6 address gets its brackets before the port",
       Starting({StartAnswer::Outcome::kServerSilent, {}, {}, {"fe80::1", 631}}),
       Job,
       "The print server [fe80::1]:631 does not answer",
       {"start Courier New"}},
      {"an IPv6 address that has its brackets keeps them",
       Starting({StartAnswer::Outcome::kServerUnreachable, {}, {}, {"[::1]", 631}}),
       Job,
       "The print server [::1]:631 cannot be reached",
       {"start Courier New"}},
      {"a failure midway aborts the job",
       With([](Script& s) { s.failDrawAt = 1; }),
       Job,
       "The printer \"Desk \"A\"\" could not draw the text",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "abort"}},
      {"a page lost at the end",
       With([](Script& s) { s.failEnd = true; }),
       Job,
       "The page for the printer \"Desk \"A\"\" was lost",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end", "abort"}},
      {"a job not taken, with the system's reason",
       With([](Script& s) {
         // With no server outcome given, the reason is added to the message after a colon.
         s.end = {false, "server-error-not-accepting-jobs"};
       }),
       Job,
       "The printer \"Desk \"A\"\" did not take the job: server-error-not-accepting-jobs",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end", "abort"}},
      {"a job not taken, without a reason",
       With([](Script& s) {
         s.end = {false, {}};
       }),
       Job,
       "The printer \"Desk \"A\"\" did not take the job",
       {"start Courier New", "draw 200,200 one", "draw 200,400 two", "end", "abort"}},
      {"destruction with a job open aborts it",
       {},
       [](Printer& p) {
         p.BeginDoc();
         // The job is left open on purpose: Printing() is still true after the steps, and "abort"
         // is logged only when the printer goes out of scope.
         p.PrintText(0, 0, "x");
       },
       "",
       {"start ", "draw 0,0 x", "abort"},
       true},
      {"a second job after a failed one",
       With([](Script& s) { s.failDrawAt = 0; }),
       [](Printer& p) {
         // The steps catch this Error themselves so that they can go on, and the row therefore
         // expects no message.
         try {
           p.BeginDoc();
           p.PrintText(0, 0, "x");
         } catch (const Error&) {
         }
         // Works only if the failed draw closed the first job; otherwise it would raise "Printing
         // in progress". The next draw is number 1, so failDrawAt = 0 no longer matches.
         p.BeginDoc();
         p.PrintText(0, 0, "y");
         p.EndDoc();
       },
       "",
       {"start ", "draw 0,0 x", "abort", "start ", "draw 0,0 y", "end"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared outside the inner block because the device writes to it until the printer is
    // destroyed.
    std::vector<std::string> calls;
    std::string message;
    bool printingAfter = false;
    {
      // The printer takes ownership of the device, so the end of this block destroys both and a
      // job still open gets its abort before the log is compared.
      Printer printer(std::make_unique<FakeDevice>(c.script, calls));
      try {
        c.steps(printer);
      } catch (const Error& error) {
        message = error.what();
      }
      // Read after the catch, so it also shows whether a raised Error left the job open.
      printingAfter = printer.Printing();
    }
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(printingAfter, c.printingAfter);
  }
}

}  // namespace
