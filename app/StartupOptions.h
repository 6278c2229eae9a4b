#pragma once

namespace vantrel::app {

// The program's command line, read before the application connects to the display, so that
// --help and --version also work without one: they print their text and end the process. Every
// other argument is left to Qt (-display, -platform …); the application itself takes none.
void handleStartupOptions(int argc, char* argv[]);

} // namespace vantrel::app
