// One search shared by 1, 2, 4 and 8 orvane-mpi participants: time to a
// fixed depth on the engine's bench positions (geometric mean of the
// per-position speed-ups), node rate, the workers' share of the nodes and
// the search overhead (nodes against one participant); Stockfish's own
// speed-up with as many threads beside it. Then, for four participants:
// the processor time of the idle engine, the time of one "isready" round
// (a message to every worker and back), and what the error files cost.
// The table also goes to OUT/speedup.csv and, when gnuplot is installed,
// to a picture of speed-up against participants, OUT/speedup.png.
//   bench_mpi_speedup [depth [stockfish-depth [OUT]]] [--style Alpha|Full]
//                     [--policies P,P,...] [--long-ms MS] [--counts 1,4,8]
//                     [--skip-short] [--mpirun "FLAGS"]
//   (stockfish-depth 0: no stockfish; OUT defaults to mpi_speedup in the
//   current folder). Each policy P is "default", "rule" (the plain giving
//   rule under Full too) or "wideD" (the wide policy, giving from depth D
//   up), each with "+shared" for one table of 256 MB shared by all or
//   "+own" for a table of each participant's own (else the engine's own
//   choice), "+unreduced" for given late moves searched at full depth
//   at once, "+anyone" for no preference for the participant that had a
//   move in the iteration before, "+waiting" for a master that waits for
//   every worker to hold the root before it searches; every policy's runs and the one-participant run stay up side
//   by side and take the positions in turn, so a change of load hits them
//   all.
//   long-ms: the positions one participant needs this long for (default
//   100) make the "long only" figures. counts: the participant counts
//   measured (1 always among them; default 1,2,4,8). --skip-short: the
//   positions one participant needs less than long-ms for are left out.
//   --mpirun: more mpirun options for every run, e.g. a host file of
//   simulated hosts (scripts/mpi-hosts.sh prints them); "+unshipped" after
//   a policy: packages and results carry no table entries to another
//   machine; "+polleach": across machines too, the message layer is asked
//   for arrivals at every step, not at most every 50 us ("+pollN": at most
//   every N us, on one machine too); "+help": a master
//   whose frame waits for moves held elsewhere helps their holders ("+nohelp"
//   not);
//   "+norelay": no deep entries batched to the other machines.
//   "+serveN": a busy participant answers waiting work requests every N
//   nodes of its search (a multiple of 16, the default).
//   "+tableM": one shared table of M megabytes per machine.
//   "+board": idle workers ask the participant of their machine whose
//   offer on the shared board is best, not one at random ("+noboard", the
//   default); "+holdersbyboard" (with "+board"):
//   the holders of awaited moves are asked by their offers too, not in
//   turn ("+holdersinturn", the default).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commprint.h"
#include "proc.h"

namespace {

long long NumberAfter(const std::string& line, const std::string& key) {
  size_t p = line.find(key);
  if (p == std::string::npos) return -1;
  return std::atoll(line.c_str() + p + key.size());
}

long long CpuMsIn(const std::string& dir) {
  long long sum = 0;
  for (pid_t p : ProcessesIn(dir)) sum += std::max(0LL, CpuMsOf(p));
  return sum;
}

long long ErrorBytes(const TempDir& dir) {
  long long sum = 0;
  DIR* d = opendir(dir.File("Error").c_str());
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    struct stat st;
    if (e->d_name[0] != '.' && stat(dir.File(std::string("Error/") + e->d_name).c_str(), &st) == 0)
      sum += st.st_size;
  }
  closedir(d);
  return sum;
}

// More mpirun options for every run (--mpirun).
std::vector<std::string> extraMpirun;

// orvane-mpi over n participants in a directory of its own.
class Run {
 public:
  // env: NAME=VALUE settings for every participant.
  explicit Run(int n, const std::vector<std::string>& env = {}) {
    mkdir(dir_.File("Error").c_str(), 0755);
    std::string exe = MPIRUN_EXE;
    size_t slash = exe.rfind('/');
    std::vector<std::string> a = {slash == std::string::npos ? exe : exe.substr(slash + 1)};
    if (geteuid() == 0) a.push_back("--allow-run-as-root");
    // The default binding pins small runs to one or two cores.
    a.push_back("--bind-to");
    a.push_back("none");
    for (const std::string& e : env) {
      a.push_back("-x");
      a.push_back(e);
    }
    // As the start script runs it: only more participants than cores are
    // oversubscribed (Open MPI then yields the processor while it polls,
    // which costs milliseconds per message on a busy machine).
    if (n > sysconf(_SC_NPROCESSORS_ONLN)) a.push_back("--oversubscribe");
    a.insert(a.end(), extraMpirun.begin(), extraMpirun.end());
    a.push_back("-np");
    a.push_back(std::to_string(n));
    a.push_back(ORVANE_MPI_EXE);
    p_.reset(new Proc(a, dir_.Path(), true));
  }
  ~Run() {
    for (pid_t p : ProcessesIn(dir_.Path())) kill(p, SIGKILL);
  }
  Proc& P() { return *p_; }
  const TempDir& Dir() const { return dir_; }

 private:
  TempDir dir_;
  std::unique_ptr<Proc> p_;
};

struct Search {
  double ms = -1;
  long long nodes = 0, workerNodes = 0;
};

// Searches fen to depth; the node counts come from the statistics line
// that follows the best move (with workers: once it is back from them).
Search SearchOne(Proc& p, const std::string& fen, int depth, bool workers) {
  Search s;
  p.Send("position fen " + fen);
  long long t0 = Proc::NowMs();
  p.Send("go depth " + std::to_string(depth));
  std::string line;
  while (p.ReadLine(line, 120000)) {
    if (line.compare(0, 11, "info nodes ") == 0) s.nodes = NumberAfter(line, "info nodes ");
    if (line.compare(0, 9, "bestmove ") == 0) {
      s.ms = double(Proc::NowMs() - t0);
      break;
    }
  }
  const std::string tag = "info string nodes of the master ";
  while (p.ReadLine(line, workers ? 3000 : 200)) {
    if (line.compare(0, 11, "info nodes ") == 0) s.nodes = NumberAfter(line, "info nodes ");
    if (workers && line.compare(0, tag.size(), tag) == 0) {
      s.workerNodes = NumberAfter(line, "of the workers ");
      break;
    }
  }
  return s;
}

// Below this a search is mostly the fixed cost of starting it on every
// participant (--long-ms sets it).
double kLongMs = 100;

// The participants' settings for a policy name; false when it names none.
bool PolicyEnv(const std::string& policy, std::vector<std::string>* env) {
  env->clear();
  std::string name = policy;
  // "+shared": the participants share one table of 256 MB; "+own": each
  // keeps a table of its own; neither: the table the engine shares by
  // itself.
  auto suffix = [&name](const std::string& tail) {
    if (name.size() <= tail.size() || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
      return false;
    name.resize(name.size() - tail.size());
    return true;
  };
  // A tail of tag and digits sets variable to that number.
  auto numbered = [&name, env](const std::string& tag, const std::string& variable) {
    const size_t at = name.rfind(tag);
    if (at == std::string::npos || at + tag.size() >= name.size() ||
        name.find_first_not_of("0123456789", at + tag.size()) != std::string::npos)
      return false;
    env->push_back(variable + "=" + name.substr(at + tag.size()));
    name.resize(at);
    return true;
  };
  for (bool more = true; more;) {
    more = false;
    if (suffix("+shared")) more = true, env->push_back("ORVANE_SHARED_TABLE_MB=256");
    if (suffix("+own")) more = true, env->push_back("ORVANE_SHARED_TABLE_MB=0");
    if (suffix("+unreduced")) more = true, env->push_back("ORVANE_GIVE_REDUCED=0");
    if (suffix("+anyone")) more = true, env->push_back("ORVANE_GIVE_AFFINITY=0");
    if (suffix("+waiting")) more = true, env->push_back("ORVANE_START_EARLY=0");
    if (suffix("+unshipped")) more = true, env->push_back("ORVANE_SHIP_ENTRIES=0");
    if (suffix("+shipped")) more = true, env->push_back("ORVANE_SHIP_ENTRIES=1");
    if (suffix("+polleach")) more = true, env->push_back("ORVANE_POLL_US=0");
    // "+pollN": the message layer asked at most every N microseconds.
    if (!more) more = numbered("+poll", "ORVANE_POLL_US");
    // "+serveN": waiting work requests answered every N nodes, not 16.
    if (!more) more = numbered("+serve", "ORVANE_SERVE_EVERY");
    if (suffix("+nokillers")) more = true, env->push_back("ORVANE_SHIP_KILLERS=0");
    if (suffix("+nohelp")) more = true, env->push_back("ORVANE_MASTER_HELPS=0");
    if (suffix("+help")) more = true, env->push_back("ORVANE_MASTER_HELPS=1");
    if (suffix("+norelay")) more = true, env->push_back("ORVANE_RELAY=0");
    if (suffix("+noboard")) more = true, env->push_back("ORVANE_BOARD=0");
    if (suffix("+board")) more = true, env->push_back("ORVANE_BOARD=1");
    if (suffix("+holdersinturn")) more = true, env->push_back("ORVANE_BOARD_HOLDERS=0");
    if (suffix("+holdersbyboard")) more = true, env->push_back("ORVANE_BOARD_HOLDERS=1");
    // "+tableM": one shared table of M megabytes per machine.
    if (!more) more = numbered("+table", "ORVANE_SHARED_TABLE_MB");
  }
  if (name == "default") return true;
  if (name == "rule") {
    env->push_back("ORVANE_GIVING=rule");
    return true;
  }
  if (name.compare(0, 4, "wide") == 0) {
    env->push_back("ORVANE_GIVING=wide");
    if (name.size() > 4) {
      const int d = std::atoi(name.c_str() + 4);
      if (d < 1 || d > 64) return false;
      env->push_back("ORVANE_GIVE_DEPTH=" + std::to_string(d));
    }
    return true;
  }
  return false;
}

// What a run's participants wrote about their waiting when they ended.
struct Waits {
  double wait = 0, held = 0, refused = 0, longest = 0, flight = 0, master = 0, holders = 0;
  // Share of the requests aimed by the board, and of those the share refused.
  double aimed = 0, aimedRefused = 0;
  // Share of the master's search spent on packages of the holders it waited for.
  double helped = 0;
  long long bytes = 0, hits = 0, foreign = 0;
  // Table entries sent with results, and stored where they arrived.
  long long shipped = 0, stored = 0;
  // Deep entries batched to the other machines, and stored where they arrived.
  long long relayed = 0, relayStored = 0;
  // Microseconds from a root position going out to every worker's answer
  // (the master's mean), and from a worker's root to its first package
  // (the workers' mean).
  double rootUs = 0, firstUs = 0;
};

Waits ReadWaits(const TempDir& dir, int n) {
  long long busy = 0, waited = 0, held = 0, asked = 0, refused = 0, longest = 0, flight = 0,
            holders = 0, firstSum = 0, firstCount = 0, aimed = 0, aimedRefused = 0;
  for (int id = 1; id < n; ++id) {
    std::string e = ReadFile(dir.File("Error/SFehler" + std::to_string(id)));
    size_t at = e.rfind("Worker: searched ");
    if (at == std::string::npos) continue;
    const std::string w = e.substr(at);
    busy += NumberAfter(w, "searched ");
    waited += NumberAfter(w, "waited for work ");
    asked += NumberAfter(w, "asked ");
    refused += NumberAfter(w, "refused ");
    longest += NumberAfter(w, "after the longest pause ");
    held += NumberAfter(w, "elsewhere ");
    flight += NumberAfter(w, "in flight ");
    holders += std::max(0LL, NumberAfter(w, "asked holders "));
    firstSum += std::max(0LL, NumberAfter(w, "first work "));
    aimed += std::max(0LL, NumberAfter(w, "aimed by the board "));
    aimedRefused += std::max(0LL, NumberAfter(w, "of them refused "));
    ++firstCount;
  }
  Waits r;
  for (int id = 0; id < n; ++id) {
    std::string e = ReadFile(dir.File("Error/SFehler" + std::to_string(id)));
    size_t at = e.rfind("Messages: sent ");
    if (at != std::string::npos) r.bytes += NumberAfter(e.substr(at), "Messages: sent ");
    at = e.rfind("Entries: sent ");
    if (at != std::string::npos) {
      r.shipped += NumberAfter(e.substr(at), "Entries: sent ");
      r.stored += NumberAfter(e.substr(at), "stored ");
    }
    at = e.rfind("Relay: sent ");
    if (at != std::string::npos) {
      r.relayed += NumberAfter(e.substr(at), "Relay: sent ");
      r.relayStored += std::max(0LL, NumberAfter(e.substr(at), "stored "));
    }
    at = e.rfind("Table: ");
    if (at != std::string::npos) {
      r.hits += NumberAfter(e.substr(at), "Table: ");
      r.foreign += NumberAfter(e.substr(at), "hits, ");
    }
  }
  r.wait = busy + waited > 0 ? 100.0 * double(waited) / double(busy + waited) : 0;
  r.held = busy + waited > 0 ? 100.0 * double(held) / double(busy + waited) : 0;
  r.refused = asked > 0 ? 100.0 * double(refused) / double(asked) : 0;
  r.longest = asked > 0 ? 100.0 * double(longest) / double(asked) : 0;
  r.flight = waited > 0 ? 100.0 * double(flight) / double(waited) : 0;
  r.holders = asked > 0 ? 100.0 * double(holders) / double(asked) : 0;
  r.aimed = asked > 0 ? 100.0 * double(aimed) / double(asked) : 0;
  r.aimedRefused = aimed > 0 ? 100.0 * double(aimedRefused) / double(aimed) : 0;
  std::string e = ReadFile(dir.File("Error/SFehler0"));
  size_t at = e.rfind("Master: searched ");
  long long sm = at == std::string::npos ? 0 : NumberAfter(e.substr(at), "searched ");
  long long wm = at == std::string::npos ? 0 : NumberAfter(e.substr(at), "elsewhere ");
  r.master = sm > 0 ? 100.0 * double(wm) / double(sm) : 0;
  const long long hm = at == std::string::npos ? 0 : NumberAfter(e.substr(at), "helped holders ");
  r.helped = sm > 0 && hm > 0 ? 100.0 * double(hm) / double(sm) : 0;
  r.rootUs = at == std::string::npos ? 0 : double(std::max(0LL, NumberAfter(e.substr(at), "the root ")));
  r.firstUs = firstCount ? double(firstSum) / double(firstCount) : 0;
  return r;
}

double GeoMean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += std::log(x);
  return v.empty() ? 0 : std::exp(sum / double(v.size()));
}

// Milliseconds of one "isready" round, the mean of count rounds.
double ReadyRound(Proc& p, int count) {
  long long t0 = Proc::NowMs();
  for (int i = 0; i < count; ++i) {
    p.Send("isready");
    if (!p.WaitFor("readyok", nullptr, 10000)) return -1;
  }
  return double(Proc::NowMs() - t0) / count;
}

// One line of the table.
struct Row {
  int procs;
  double ms, speedup, longSpeedup, nps, npsX, workersPct, nodesX, sfX;
};

void WriteCsv(const std::string& path, const std::vector<Row>& rows, bool haveSf) {
  FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "can't write %s\n", path.c_str());
    return;
  }
  std::fprintf(f, "participants,time_ms,speedup,speedup_long,nps,nps_x,workers_pct,nodes_x,stockfish_x\n");
  for (const Row& r : rows) {
    std::fprintf(f, "%d,%.0f,%.3f,%.3f,%.0f,%.3f,%.1f,%.3f,", r.procs, r.ms, r.speedup, r.longSpeedup, r.nps,
                 r.npsX, r.workersPct, r.nodesX);
    if (haveSf) std::fprintf(f, "%.3f", r.sfX);
    std::fprintf(f, "\n");
  }
  std::fclose(f);
}

// Speed-up against participants, with the ideal line and Stockfish's
// threads beside it; nothing when gnuplot is missing.
void Plot(const std::string& dir, int depth, bool haveSf) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    std::printf("(no gnuplot: no picture; the numbers are in %s/speedup.csv)\n", dir.c_str());
    return;
  }
  std::string script = dir + "/speedup.gp";
  FILE* f = std::fopen(script.c_str(), "w");
  if (!f) return;
  std::fprintf(f,
               "set terminal png size 800,560\n"
               "set output '%s/speedup.png'\n"
               "set datafile separator ','\n"
               "set title 'orvane-mpi: speed-up to depth %d against participants'\n"
               "set xlabel 'participants'\nset ylabel 'speed-up (time of one / time of n)'\n"
               "set xrange [0.5:8.5]\nset yrange [0:*]\nset xtics (1, 2, 4, 8)\n"
               "set key top left\nset grid\n"
               "plot x title 'ideal' lw 1 dashtype 2 lc rgb 'gray40', \\\n"
               "  '%s/speedup.csv' using 1:3 skip 1 with linespoints lw 2 pt 7 lc rgb 'dark-green' title 'orvane-mpi, all positions', \\\n"
               "  '' using 1:4 skip 1 with linespoints lw 2 pt 5 lc rgb 'blue' title 'orvane-mpi, long positions', \\\n"
               "  '' using 1:6 skip 1 with linespoints pt 9 lc rgb 'orange' title 'orvane-mpi node rate'%s\n",
               dir.c_str(), depth, dir.c_str(),
               haveSf ? ", \\\n  '' using 1:9 skip 1 with linespoints lw 2 pt 13 lc rgb 'red' title 'stockfish, threads'" : "");
  std::fclose(f);
  std::string cmd = "gnuplot '" + script + "'";
  if (std::system(cmd.c_str()) == 0)
    std::printf("picture in %s/speedup.png\n", dir.c_str());
  else
    std::printf("gnuplot failed on %s\n", script.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> pos;
  std::string style = "";
  std::vector<std::string> policies;
  std::vector<int> counts = {1, 2, 4, 8};
  bool skipShort = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if ((a == "--style" || a == "--policies" || a == "--long-ms" || a == "--counts" ||
         a == "--mpirun") &&
        i + 1 < argc) {
      std::string v = argv[++i];
      if (a == "--mpirun")
        for (size_t p = v.find_first_not_of(" \t"); p != std::string::npos;
             p = v.find_first_not_of(" \t", p)) {
          const size_t e = std::min(v.find_first_of(" \t", p), v.size());
          extraMpirun.push_back(v.substr(p, e - p));
          p = e;
        }
      if (a == "--counts") {
        counts.clear();
        for (size_t p = 0; p <= v.size();) {
          size_t c = v.find(',', p);
          if (c == std::string::npos) c = v.size();
          const int k = std::atoi(v.substr(p, c - p).c_str());
          if (k > 1 && k <= 64) counts.push_back(k);
          p = c + 1;
        }
        counts.insert(counts.begin(), 1);
      }
      if (a == "--style") style = v;
      if (a == "--long-ms") kLongMs = std::atof(v.c_str());
      if (a == "--policies")
        for (size_t p = 0; p <= v.size();) {
          size_t c = v.find(',', p);
          if (c == std::string::npos) c = v.size();
          if (c > p) policies.push_back(v.substr(p, c - p));
          p = c + 1;
        }
    } else if (a == "--skip-short") {
      skipShort = true;
    } else {
      pos.push_back(a);
    }
  }
  if (policies.empty()) policies.push_back("default");
  for (const std::string& p : policies) {
    std::vector<std::string> env;
    if (!PolicyEnv(p, &env)) {
      std::fprintf(stderr, "unknown policy %s (default, rule, wide or wideD)\n", p.c_str());
      return 1;
    }
  }
  int depth = pos.size() > 0 ? std::atoi(pos[0].c_str()) : 9;
  int sfDepth = pos.size() > 1 ? std::atoi(pos[1].c_str()) : 16;
  std::string outDir = pos.size() > 2 ? pos[2] : "mpi_speedup";
  if (std::string(ORVANE_MPI_EXE).empty() || std::string(MPIRUN_EXE).empty()) {
    std::printf("orvane-mpi or mpirun not built: nothing to measure\n");
    return 0;
  }
  // The engine's bench positions, as its console "bench" lists them.
  std::vector<std::string> fens;
  {
    Proc o({ORVANE_EXE});
    o.Send("bench 3");
    std::string line;
    const std::string tag = "info string bench position ";
    while (o.ReadLine(line, 60000)) {
      if (line.compare(0, tag.size(), tag) == 0) fens.push_back(line.substr(line.find(" fen ") + 5));
      if (line.compare(0, 12, "Nodes/second") == 0) break;
    }
    o.Send("quit");
  }
  if (fens.empty()) {
    std::fprintf(stderr, "no bench positions from orvane\n");
    return 1;
  }

  // Runs: one participant once, then 2, 4 and 8 for each policy.
  struct Slot {
    int n;
    size_t policy;
    std::unique_ptr<Run> run;
    std::vector<Search> row;
    Waits waits;
  };
  std::vector<Slot> slots;
  slots.push_back({1, 0, nullptr, {}, {}});
  for (size_t p = 0; p < policies.size(); ++p)
    for (size_t k = 1; k < counts.size(); ++k) slots.push_back({counts[k], p, nullptr, {}, {}});
  for (Slot& sl : slots) {
    std::vector<std::string> env;
    PolicyEnv(policies[sl.policy], &env);
    sl.run.reset(new Run(sl.n, env));
    Proc& p = sl.run->P();
    p.Send("uci");
    if (!style.empty()) p.Send("setoption name Style value " + style);
    p.Send("isready");
    if (!p.WaitFor("readyok", nullptr, 30000)) {
      std::fprintf(stderr, "orvane-mpi over %d participants does not answer\n", sl.n);
      return 1;
    }
  }
  std::vector<std::string> kept;
  for (size_t i = 0; i < fens.size(); ++i) {
    for (Slot& sl : slots) {
      sl.row.push_back(SearchOne(sl.run->P(), fens[i], depth, sl.n > 1));
      // The one-participant run comes first: a short position goes no further.
      if (skipShort && sl.n == 1 && sl.row.back().ms < kLongMs) break;
    }
    if (slots.back().row.size() == slots[0].row.size()) {
      kept.push_back(fens[i]);
      continue;
    }
    slots[0].row.pop_back();
  }
  const std::vector<std::string> allFens = fens;
  fens = kept;
  // Each worker writes how long it searched and waited and how its
  // requests went when it ends; the master how long its deepest frame
  // waited for moves held elsewhere.
  for (Slot& sl : slots) {
    sl.run->P().Send("quit");
    sl.run->P().Wait(15000);
    sl.waits = ReadWaits(sl.run->Dir(), sl.n);
    sl.run.reset();
  }
  // Stockfish's speed-up with threads, on the same positions.
  std::vector<double> sfGeo(counts.size(), 0);
  bool haveSf = !std::string(STOCKFISH_EXE).empty() && sfDepth > 0;
  if (haveSf) {
    std::vector<std::vector<double>> sfMs;
    for (int n : counts) {
      Proc sf({STOCKFISH_EXE});
      sf.Send("uci");
      sf.Send("setoption name Threads value " + std::to_string(n));
      sf.Send("setoption name Hash value 64");
      sf.Send("isready");
      sf.WaitFor("readyok", nullptr, 30000);
      std::vector<double> row;
      for (auto& f : fens) {
        sf.Send("ucinewgame");
        sf.Send("position fen " + f);
        long long t0 = Proc::NowMs();
        sf.Send("go depth " + std::to_string(sfDepth));
        sf.WaitFor("bestmove", nullptr, 120000);
        row.push_back(double(Proc::NowMs() - t0) + 0.5);
      }
      sfMs.push_back(row);
      sf.Send("quit");
    }
    for (size_t k = 0; k < counts.size(); ++k) {
      std::vector<double> ratio;
      for (size_t i = 0; i < fens.size(); ++i) ratio.push_back(sfMs[0][i] / sfMs[k][i]);
      sfGeo[k] = GeoMean(ratio);
    }
  }

  std::printf("%zu positions, orvane-mpi%s%s to depth %d, stockfish threads to depth %d\n",
              fens.size(), style.empty() ? "" : " style ", style.c_str(), depth, sfDepth);
  std::vector<Row> rows;
  const std::vector<Search>& one = slots[0].row;
  double ms1 = 0, nodes1 = 0;
  for (size_t i = 0; i < fens.size(); ++i) {
    ms1 += one[i].ms;
    nodes1 += double(one[i].nodes);
  }
  size_t longCount = 0;
  for (size_t i = 0; i < fens.size(); ++i) longCount += one[i].ms >= kLongMs;
  std::printf("%zu positions take one participant %.0f ms or more\n", longCount, kLongMs);
  for (size_t p = 0; p < policies.size(); ++p) {
    std::printf("\npolicy %s\n", policies[p].c_str());
    std::printf("%-5s %10s %9s %9s %9s %12s %8s %9s %11s %8s\n", "procs", "time(ms)", "speed-up",
                "long only", "long sum", "nps", "nps x", "workers%", "nodes vs 1", "sf x");
    for (size_t k = 0; k < counts.size(); ++k) {
      const Slot* sl = &slots[0];
      for (const Slot& c : slots)
        if (c.n == counts[k] && (k == 0 || c.policy == p)) sl = &c;
      const std::vector<Search>& row = sl->row;
      double ms = 0, nodes = 0, wn = 0, longMs = 0, longMs1 = 0;
      std::vector<double> ratio, longRatio;
      for (size_t i = 0; i < fens.size(); ++i) {
        ms += row[i].ms;
        nodes += double(row[i].nodes);
        wn += double(row[i].workerNodes);
        ratio.push_back((one[i].ms + 0.5) / (row[i].ms + 0.5));
        if (one[i].ms >= kLongMs) {
          longRatio.push_back(one[i].ms / (row[i].ms + 0.5));
          longMs += row[i].ms;
          longMs1 += one[i].ms;
        }
      }
      const double nps = ms > 0 ? nodes * 1000 / ms : 0;
      const double nps1 = ms1 > 0 ? nodes1 * 1000 / ms1 : 1;
      const double sumX = longMs > 0 ? longMs1 / longMs : 0;
      std::printf("%-5d %10.0f %8.2fx %8.2fx %8.2fx %12.0f %7.2fx %8.1f%% %10.2fx", counts[k], ms,
                  GeoMean(ratio), GeoMean(longRatio), sumX, nps, nps / nps1,
                  nodes > 0 ? 100 * wn / nodes : 0, nodes1 > 0 ? nodes / nodes1 : 0);
      if (haveSf)
        std::printf(" %8.2fx\n", sfGeo[k]);
      else
        std::printf(" %9s\n", "-");
      if (p == 0)
        rows.push_back({counts[k], ms, GeoMean(ratio), GeoMean(longRatio), nps, nps / nps1,
                        nodes > 0 ? 100 * wn / nodes : 0, nodes1 > 0 ? nodes / nodes1 : 0,
                        sfGeo[k]});
    }
    for (size_t k = 1; k < counts.size(); ++k) {
      const Slot* sl = nullptr;
      for (const Slot& c : slots)
        if (c.n == counts[k] && c.policy == p) sl = &c;
      double ms = 0, nodes = 0;
      for (size_t i = 0; i < fens.size(); ++i) {
        ms += sl->row[i].ms;
        nodes += double(sl->row[i].nodes);
      }
      // nps per participant against one alone: what the participants did
      // not search for (waiting for work, messages, start of each search).
      const double perProc = (nodes / ms) / (nodes1 / ms1) / counts[k];
      const Waits& w = sl->waits;
      std::printf("%d procs: each participant searches at %.0f%% of a lone one's rate; "
                  "the tree is %.0f%% larger; the workers waited for work %.0f%% of the time\n"
                  "  and, holding a job, for moves held elsewhere %.0f%% "
                  "(%.0f%% of their requests refused, %.0f%% sent after the longest pause,\n"
                  "  %.0f%% to holders of moves they waited for; "
                  "a request was on its way for %.0f%% of the wait for work);\n"
                  "  the master waited for moves held elsewhere %.0f%% of its search "
                  "and searched packages of their holders %.0f%%;\n"
                  "  every worker held the root %.0f us after it went out, and its first "
                  "package %.0f us after that (means);\n"
                  "  %.0f%% of the requests aimed by the board of offers, %.0f%% of those "
                  "refused\n",
                  counts[k], 100 * perProc, 100 * (nodes / nodes1 - 1), w.wait, w.held, w.refused,
                  w.longest, w.holders, w.flight, w.master, w.helped, w.rootUs, w.firstUs,
                  w.aimed, w.aimedRefused);
      std::printf("  sent %.0f kB/s in all; table hits %lld, %.0f%% of them stored by another "
                  "participant;\n  table entries sent with results %lld, stored where they "
                  "arrived %lld;\n  deep entries relayed to other machines %lld, stored there "
                  "%lld\n",
                  ms > 0 ? double(w.bytes) / ms : 0, w.hits,
                  w.hits > 0 ? 100.0 * double(w.foreign) / double(w.hits) : 0, w.shipped,
                  w.stored, w.relayed, w.relayStored);
    }
  }
  mkdir(outDir.c_str(), 0755);
  // Every search's time and nodes, a line per position.
  if (FILE* f = std::fopen((outDir + "/positions.csv").c_str(), "w")) {
    std::fprintf(f, "position");
    for (const Slot& sl : slots)
      std::fprintf(f, ",%s_%d_ms,%s_%d_nodes", sl.n == 1 ? "one" : policies[sl.policy].c_str(),
                   sl.n, sl.n == 1 ? "one" : policies[sl.policy].c_str(), sl.n);
    std::fprintf(f, "\n");
    for (size_t i = 0; i < fens.size(); ++i) {
      std::fprintf(f, "%zu", i + 1);
      for (const Slot& sl : slots) std::fprintf(f, ",%.0f,%lld", sl.row[i].ms, sl.row[i].nodes);
      std::fprintf(f, "\n");
    }
    std::fclose(f);
  }
  WriteCsv(outDir + "/speedup.csv", rows, haveSf);
  std::printf("table of policy %s in %s/speedup.csv\n", policies[0].c_str(), outDir.c_str());
  Plot(outDir, depth, haveSf);
  std::printf("(speed-up: geometric mean over the positions of the time to depth; long only:\n"
              " the same over the positions one participant needs %.0f ms or more for; long sum:\n"
              " their summed time for one participant over their summed time; nps x: node rate\n"
              " against one participant; nodes vs 1: the search overhead;\n"
              " sf x: stockfish's own speed-up with as many threads)\n", kLongMs);

  // Four participants: idle, message rounds, error files.
  {
    Run r(4);
    r.P().Send("uci");
    r.P().Send("isready");
    r.P().WaitFor("readyok", nullptr, 30000);
    SearchOne(r.P(), allFens[0], depth, true);
    double busyRound = ReadyRound(r.P(), 50);
    usleep(4000000);  // the workers notice that no search runs
    long long c0 = CpuMsIn(r.Dir().Path());
    long long t0 = Proc::NowMs();
    usleep(5000000);
    long long cpu = CpuMsIn(r.Dir().Path()) - c0, wall = Proc::NowMs() - t0;
    double idleRound = ReadyRound(r.P(), 20);
    std::printf("idle 4-participant engine: %.2f%% of one core in total (target under 5%%)\n",
                wall > 0 ? 100.0 * double(cpu) / double(wall) : 0);
    std::printf("isready round to 3 workers and back: %.2f ms right after a search, %.2f ms idle\n",
                busyRound, idleRound);

    long long e0 = ErrorBytes(r.Dir());
    r.P().Send("position fen " + allFens[1]);
    r.P().Send("go infinite");
    usleep(10000000);
    r.P().Send("stop");
    r.P().WaitFor("bestmove", nullptr, 20000);
    long long grown = ErrorBytes(r.Dir()) - e0;
    std::printf("error files during a 10 s analysis on 4 participants: %lld bytes (%.1f bytes/s)\n",
                grown, grown / 10.0);
    r.P().Send("quit");
    r.P().Wait(15000);
  }
  {
    // One appended line as the giving rule writes it per path move.
    TempDir d;
    mkdir(d.File("Error").c_str(), 0755);
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd) || chdir(d.Path().c_str()) != 0) return 1;
    const int lines = 20000;
    long long t0 = Proc::NowMs();
    for (int i = 0; i < lines; ++i) CommPrint::mefprint(0, "%s ", "e2e4");
    long long ms = Proc::NowMs() - t0;
    if (chdir(cwd) != 0) return 1;
    std::printf("one error-file line (open, append, close): %.2f us\n", 1000.0 * ms / lines);
  }
  return 0;
}
