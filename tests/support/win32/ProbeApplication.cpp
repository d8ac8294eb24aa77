// Windows test drivers' main: GDI printing needs no application object.
#include "tests/support/ProbeApplication.h"

int main(int argc, char** argv) {
  return ProbeMain(argc, argv);
}
