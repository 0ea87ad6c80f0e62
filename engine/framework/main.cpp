// orvane's entry: set up the streams and the message endpoint, then run the
// master or a worker by participant number until the loop ends.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "cmdline.h"
#include "communicator.h"
#include "roles.h"

namespace {

const int kMessageMemory = 15000000;
const int kRecvBuffer = 108000;
const int kSendBuffer = 108000;

// Starts the debugger in the background, attached to this process. The
// argument vector goes to exec directly: no shell ever sees the path.
void StartDebugger(const char* which, const char* program) {
  char pid[24];
  snprintf(pid, sizeof pid, "%ld", (long)getpid());
  pid_t child = fork();
  if (child == 0) {
    // A grandchild runs the debugger, so it is nobody's zombie here.
    if (fork() != 0) _exit(0);
    if (strcmp(which, "-ddd") == 0) {
      char* const argv[] = {const_cast<char*>("ddd"), const_cast<char*>(program), pid, nullptr};
      execvp(argv[0], argv);
    } else {
      char* const argv[] = {const_cast<char*>("xterm"), const_cast<char*>("-e"),
                            const_cast<char*>("gdb"),   const_cast<char*>(program),
                            pid,                        nullptr};
      execvp(argv[0], argv);
    }
    _exit(127);
  }
  if (child > 0) waitpid(child, nullptr, 0);
  sleep(3);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdin, nullptr, _IONBF, 0);
  setvbuf(stdout, nullptr, _IONBF, 0);

  Communicator* comm = new Communicator(&argc, &argv, kMessageMemory, kRecvBuffer, kSendBuffer);

  // The message layer has taken its own arguments out by now.
  const char* debugger = nullptr;
  const int status = ReadCommandLine(argc, argv, comm->GetID() == 0, &debugger);
  if (status >= 0) {
    delete comm;
    return status;
  }
  if (debugger) {
    // The program file itself, however it was named on the command line.
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    if (len > 0) {
      self[len] = 0;
      StartDebugger(debugger, self);
    } else {
      StartDebugger(debugger, argv[0]);
    }
  }

  if (comm->GetID() == 0)
    RunMasterRole(comm);
  else
    RunWorkerRole(comm);
  delete comm;
  return 0;
}
