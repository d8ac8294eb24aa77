// Starting Qt for the window, and what the program says where Qt cannot start on the display.
#pragma once

#include <QApplication>

#include <memory>
#include <string>

namespace tavrel::platform {

// The QApplication over `argc` and `argv`, which outlive it. Where none of the platforms Qt tries
// can start (its plugin is missing or cannot be loaded), Qt would abort the process; instead the
// program says so on standard error, naming `platforms` (what it asked Qt for; empty for Qt's own
// choice) and giving Qt's reasons, and ends with status 1. So it does where the platform that
// started has no screen (linuxfb without a framebuffer).
std::unique_ptr<QApplication> StartQApplication(int& argc, char** argv,
                                                const std::string& platforms);

}  // namespace tavrel::platform
