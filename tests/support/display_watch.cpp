// A test that loses its X server says so: the connection's end is reported on stderr and the test
// process fails, instead of dying of SIGPIPE without a word.
#include "tests/support/display_watch.h"

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace gltest {
namespace {

int connection_lost(Display* display) {
  std::fprintf(stderr,
               "FAILED: the connection to the X server (display %s) broke: the server ended or reset, "
               "so this test could not go on\n",
               display ? DisplayString(display) : "?");
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

void WatchDisplay() {
  // Xlib writes to its socket with write(): with SIGPIPE ignored a closed connection comes back as
  // an error, which reaches the handler.
  std::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(connection_lost);
}

}  // namespace gltest
