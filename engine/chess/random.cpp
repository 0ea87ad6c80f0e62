// The key tables come from the additive lagged-Fibonacci generator (seed 1)
// behind the C library's random().  They are computed at compile time, so
// they are plain initialised data and exist before any static constructor.
#include "orvane.h"

namespace {

const int kOutputs = 2 * 13 * 192 + 13 * 12;
const int kSkip = 344;  // outputs start after this many words

struct KeyStream {
  unsigned int out[kOutputs];
  unsigned long long h[13][192];
  unsigned int ms[13][12];
  unsigned int pad[4];  // zero words after the signature table
};

constexpr KeyStream MakeStream() {
  KeyStream s{};
  const int n = kSkip + kOutputs;
  unsigned int r[n] = {};
  r[0] = 1;
  for (int i = 1; i < 31; ++i) r[i] = (unsigned int)((16807ULL * r[i - 1]) % 2147483647ULL);
  for (int i = 31; i < 34; ++i) r[i] = r[i - 31];
  for (int i = 34; i < n; ++i) r[i] = r[i - 31] + r[i - 3];  // mod 2^32
  for (int k = 0; k < kOutputs; ++k) s.out[k] = r[k + kSkip] >> 1;
  for (int k = 0; k < 13 * 192; ++k)
    s.h[k / 192][k % 192] = ((unsigned long long)s.out[2 * k] << 32) | s.out[2 * k + 1];
  for (int k = 0; k < 13 * 12; ++k) s.ms[k / 12][k % 12] = s.out[2 * 13 * 192 + k];
  return s;
}

constexpr KeyStream kStream = MakeStream();

}  // namespace

const unsigned long long (&Hconst)[13][192] = kStream.h;
const unsigned int (&MSconst)[13][12] = kStream.ms;

unsigned int KeyRandom(int k) { return (k >= 0 && k < kOutputs) ? kStream.out[k] : 0; }
