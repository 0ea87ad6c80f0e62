// make-book on a large PGN of random legal games, against pgn-extract
// reading and checking the same file. Targets: at least pgn-extract's
// games per second, at most 64 bytes of peak memory per distinct entry.
// Usage: bench_make_book [games] (default 200000).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_run.h"
#include "proc.h"
#include "chess/board.h"
#include "chess/colour.h"
#include "chess/list.h"
#include "chess/move.h"
#include "chess/movegen.h"
#include "chess/notation.h"
#include "core/option.h"

// Writes a PGN of random legal games into a temporary folder, runs make-book on it as a child
// process and works out games per second and memory per entry from that run. When a pgn-extract
// path is configured, it reads the same file and the two rates are compared. All random choices
// draw on this one state, so its fixed seed repeats the same games on every run.
static uint64_t rng_state = 0x9E3779B97F4A7C15ULL;

// An xorshift step: the state must never be zero, since zero would map to itself for ever. The
// upper half is returned.
static uint32_t rng_next() {
  rng_state ^= rng_state << 13;
  rng_state ^= rng_state >> 7;
  rng_state ^= rng_state << 17;
  return (uint32_t)(rng_state >> 32);
}

// One game of random legal moves, 10 to 60 plies or until no move is
// left; a mate decides the result, else it is drawn at random.
static void write_game(FILE *out, int number) {
  static const char *const results[] = {"1-0", "0-1", "1/2-1/2"};
  const char *result = results[rng_next() % 3];
  std::string moves;
  chess_board b;
  board_start(&b);
  // The remainder is 0 to 50, hence 10 to 60 plies.
  int plies = 10 + (int)(rng_next() % 51);
  size_t line_start = 0;
  for (int ply = 0; ply < plies; ply++) {
    move_list list;
    gen_legal_moves(&list, &b);
    if (list_size(&list) == 0) {
      // The side to move is the one mated, so White to move means "0-1". Stalemate keeps the
      // random result.
      if (board_in_check(&b)) result = b.turn == WHITE ? "0-1" : "1-0";
      break;
    }
    int move = list_move(&list, (int)(rng_next() % (uint32_t)list_size(&list)));
    char san[16], text[32];
    // SAN depends on the position before the move, so this must come before move_do.
    if (!move_to_san(move, &b, san, sizeof san)) break;
    if (ply % 2 == 0) {
      snprintf(text, sizeof text, "%d. %s", ply / 2 + 1, san);
    } else {
      snprintf(text, sizeof text, "%s", san);
    }
    // The break replaces the space once a line has passed 70 characters.
    if (moves.size() - line_start > 70) {
      moves += '\n';
      line_start = moves.size();
    } else if (!moves.empty()) {
      moves += ' ';
    }
    moves += text;
    move_do(&b, move);
  }
  fprintf(out,
          "[Event \"Random %d\"]\n[Site \"?\"]\n[Date \"????.??.??\"]\n[Round \"?\"]\n[White \"?\"]\n"
          "[Black \"?\"]\n[Result \"%s\"]\n\n%s %s\n\n",
          number, result, moves.c_str(), result);
}

// Finds suffix, backs up to the start of its line and parses there: "1234 entries." gives 1234.
// Returns -1 when suffix is absent.
static long first_number_before(const std::string &text, const char *suffix) {
  size_t at = text.find(suffix);
  if (at == std::string::npos) return -1;
  size_t begin = text.rfind('\n', at);
  return atol(text.c_str() + (begin == std::string::npos ? 0 : begin + 1));
}

int main(int argc, char **argv) {
  int games = argc > 1 ? atoi(argv[1]) : 200000;
  option_init();
  chess_init();
  std::string dir = BenchTempDir();
  std::string pgn = dir + "/big.pgn";

  double t0 = BenchNow();
  FILE *out = fopen(pgn.c_str(), "w");
  if (out == nullptr) {
    perror("fopen");
    return 2;
  }
  for (int g = 1; g <= games; g++) write_game(out, g);
  // Closing flushes the buffered games, so the child processes read a complete file.
  fclose(out);
  printf("generated %d games in %.1f s\n", games, BenchNow() - t0);

  BenchRun make = BenchSpawn({TRAMONT_EXE, "make-book", "-pgn", pgn, "-bin", dir + "/big.bin"}, dir, dir + "/make.out");
  std::string text = ReadFile(dir + "/make.out");
  long entries = first_number_before(text, " entries.");
  double make_gps = games / make.seconds;
  // For example, 62500 KB over 1000000 entries is exactly 64.0 bytes.
  double bytes_per_entry = entries > 0 ? make.max_rss_kb * 1024.0 / entries : 0.0;
  printf("make-book: status %d, %.2f s, %.0f games/s, %ld distinct entries, %.0f entries/s\n", make.status,
         make.seconds, make_gps, entries, entries / make.seconds);
  printf("make-book: peak memory %ld KB, %.1f bytes per distinct entry (target <= 64)\n", make.max_rss_kb,
         bytes_per_entry);

  // Zero entries would give 0.0 bytes and meet the memory target, hence the separate test.
  bool ok = make.status == 0 && entries > 0 && bytes_per_entry <= 64.0;
  if (strlen(PGN_EXTRACT_EXE) > 0) {
    BenchRun pe = BenchSpawn({PGN_EXTRACT_EXE, "-s", "-r", pgn}, dir, dir + "/pe.out");
    double pe_gps = games / pe.seconds;
    printf("pgn-extract -r: status %d, %.2f s, %.0f games/s\n", pe.status, pe.seconds, pe_gps);
    printf("ratio make-book / pgn-extract: %.2f (target >= 1)\n", make_gps / pe_gps);
    ok = ok && make_gps >= pe_gps;
  } else {
    printf("pgn-extract not found: no ratio\n");
  }
  printf("%s\n", ok ? "PASS" : "MISS");
  // Setting BENCH_KEEP to any value, even an empty one, keeps the folder.
  if (getenv("BENCH_KEEP") == nullptr) BenchRemoveDir(dir); else printf("kept %s\n", dir.c_str());
  return ok ? 0 : 1;
}
