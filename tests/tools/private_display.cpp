// private_display: runs a command on an Xvfb of its own, started as the
// tests start theirs: under the machine-wide display mutex, on the first free
// display, locked.
//
//   private_display COMMAND [ARGUMENT...]
//
// COMMAND runs with DISPLAY naming the Xvfb (1280 x 1024, depth 24) and
// Mesa's software renderer chosen (LIBGL_ALWAYS_SOFTWARE=1,
// GALLIUM_DRIVER=llvmpipe), in a process group of its own, with this
// program's standard input, output and error. When COMMAND exits, whatever
// is left of its group is ended (SIGTERM, then SIGKILL after 5 s), and then
// the Xvfb, waited for, its lock and socket gone. SIGINT, SIGTERM and
// SIGHUP are passed on to COMMAND's group. The exit status is COMMAND's, or
// 128 and the signal's number if a signal ended it; 125 if the Xvfb or
// COMMAND could not be started.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/x_display.h"

namespace {

volatile sig_atomic_t received = 0;

void remember(int signal) { received = signal; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: private_display COMMAND [ARGUMENT...]\n");
    return 125;
  }
  struct sigaction action = {};
  action.sa_handler = remember;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the wait below returns to pass the signal on.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    sigaction(signal, &action, nullptr);
  }
  try {
    const XServer server;
    const pid_t command = startProcess(std::vector<std::string>(argv + 1, argv + argc),
                                       softwareDisplay(server), nullptr);
    int status = 0;
    while (waitpid(command, &status, 0) != command) {
      if (errno == EINTR && received != 0) {
        kill(-command, received);
        received = 0;
      }
    }
    endProcessGroup(command, Millis(5000));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "private_display: %s\n", error.what());
    return 125;
  }
}
