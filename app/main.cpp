// The program's entry: start-up, the main window and its message loop.
#include "fingerprint/Fingerprint.h"
#include "platform/Application.h"
#include "ui/Form1.h"

#include <cstdio>
#include <exception>

int main() {
  using tavrel::platform::Application;
  if (!Application().Initialize()) {
    // Without a display the program still does its main job.
    std::printf("%s\n", tavrel::GetMachineFingerprint().c_str());
    std::printf("(no display: the window cannot be shown, so the machine code is printed)\n");
    return 0;
  }
  Application().SetTitle("Tavrel");
  try {
    Application().CreateForm(tavrel::Form1);
  } catch (const std::exception& error) {
    Application().ShowErrorMessage(error.what());
    Application().Finish();
    return 1;
  }
  Application().Run();
  Application().Finish();
  return 0;
}
