// "setoption": the engine's one option, Style.  Names and values are
// compared without regard to case, as interfaces may send either.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "chessmaster.h"

const char* const kStyleOptionLine = "option name Style type combo default Alpha var Alpha var Full\n";

namespace {

void Say(const char* format, const char* text) {
  std::printf(format, text);
  std::fflush(stdout);
}

// Appends the words of rest up to the word stop (or the end) to out,
// separated by one blank; returns the position behind the last word read.
char* Words(char* rest, const char* stop, char* out, size_t size) {
  char tok[ChessMaster::kTokenMax + 1];
  out[0] = 0;
  for (;;) {
    char* next = ChessMaster::GetToken(tok, rest);
    if (!tok[0] || (stop && strcasecmp(tok, stop) == 0)) return tok[0] ? next : rest;
    rest = next;
    if (out[0] && std::strlen(out) + 1 < size) std::strcat(out, " ");
    if (std::strlen(out) + std::strlen(tok) < size) std::strcat(out, tok);
  }
}

}  // namespace

void ChessMaster::CmdSetOption(char* rest) {
  char tok[kTokenMax + 1];
  rest = GetToken(tok, rest);
  if (strcasecmp(tok, "name") != 0) {
    Say("info string setoption needs \"name\"%s\n", "");
    return;
  }
  char name[kTokenMax + 1], value[kTokenMax + 1];
  rest = Words(rest, "value", name, sizeof name);
  Words(rest, nullptr, value, sizeof value);
  if (strcasecmp(name, "Style") != 0) {
    Say("info string unknown option %s\n", name);
    return;
  }
  int style;
  if (strcasecmp(value, "Alpha") == 0) {
    style = STYLE_ALPHA;
  } else if (strcasecmp(value, "Full") == 0) {
    style = STYLE_FULL;
  } else {
    Say("info string Style must be Alpha or Full, not \"%s\"\n", value);
    return;
  }
  // A running search keeps the style it started with.
  if (se_online && jobs.SelectJob()) {
    Say("info string setoption ignored while searching%s\n", "");
    return;
  }
  se_style = style;
}
