// Linux test drivers' main: Qt paints and prints only while a QGuiApplication exists.
#include "tests/support/ProbeApplication.h"

#include <QGuiApplication>

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  return ProbeMain(argc, argv);
}
