/*
 * Turns the argument vector into a decision to run or to exit, and holds the texts printed on the
 * way. One pass from left to right settles it: a request for help or the version, or a word it
 * does not know, ends the pass at once with an exit status, while a debugger switch is noted and
 * the pass goes on. The engine is therefore told to run only when nothing but debugger switches
 * was given, or no argument at all.
 */
#include "cmdline.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kVersion = "Orvane 1.05 rev.1b";

const char* const kUsage =
    "Usage: orvane [--help] [--version] [-ddd | -gdb]\n"
    "\n"
    "Orvane is a chess engine. It speaks the UCI protocol on standard input and\n"
    "standard output: a chess interface starts it (tramont adapts it to XBoard\n"
    "interfaces), or UCI commands are typed by hand. orvane-mpi is the same\n"
    "engine searching over several processes: mpirun -np N orvane-mpi.\n"
    "\n"
    "Command line:\n"
    "  -h, --help     print this text and exit\n"
    "  --version      print the name and version and exit\n"
    "  -ddd, -gdb     attach a debugger (ddd, or gdb in an xterm) at start-up\n"
    "\n"
    "UCI options (setoption name NAME value VALUE):\n"
    "  Hash           size of the transposition table in MB, 1 to 65536 (default 13)\n"
    "  Clear Hash     button: empties the table\n"
    "  Ponder         true or false: the interface may let orvane think on the\n"
    "                 opponent's time with \"go ponder\" (default false)\n"
    "  MultiPV        lines the search reports, 1 to 256 (default 1)\n"
    "  Move Overhead  milliseconds the Full style keeps back on every move for\n"
    "                 the interface and the pipes, 0 to 5000 (default 60)\n"
    "  Style          Alpha, the plain material search, or Full, a positional\n"
    "                 evaluation and move order with its own clock (default Alpha)\n"
    "  An option given while a search runs takes effect when it has ended.\n"
    "\n"
    "Console commands besides UCI:\n"
    "  bench [DEPTH]  searches a fixed set of positions to DEPTH (3 to 30,\n"
    "                 default 7) and reports the nodes and the node rate\n"
    "  go perft N     counts the legal move tree of the position to depth N\n";

}  // namespace

// The result does not depend on speaks, so participants given the same arguments decide alike. For
// example, "-gdb --version" returns 0 with *debugger set, and "-gdb -ddd" returns -1 with "-gdb".
int ReadCommandLine(int argc, char** argv, int speaks, const char** debugger) {
  *debugger = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      if (speaks) std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(a, "--version") == 0) {
      if (speaks) std::printf("%s\n", kVersion);
      return 0;
    }
    if (std::strcmp(a, "-ddd") == 0 || std::strcmp(a, "-gdb") == 0) {
      // The first switch wins. The pointer is the argv entry itself, so it is good only as long as
      // argv is.
      if (!*debugger) *debugger = a;
      continue;
    }
    if (speaks) std::fprintf(stderr, "orvane: unknown argument \"%s\"\n\n%s", a, kUsage);
    return 2;
  }
  return -1;
}
