// Entry of a test driver that needs the toolkit's application object, which main() provides.
#pragma once

// The driver's own main, called once the application object (if the build has one) exists.
int ProbeMain(int argc, char** argv);
