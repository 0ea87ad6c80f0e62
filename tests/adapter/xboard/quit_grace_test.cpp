// The time an engine gets to end after "quit" is the five seconds the
// README promises: not cut short, not much longer.
#include <gtest/gtest.h>

#include "driver.h"

TEST(QuitGrace, AnEngineThatIgnoresQuitHasFiveSeconds) {
  Tramont t("", "/bin/sh deaf.sh", {}, {}, [](const TempDir &d) {
    WriteFile(d.File("deaf.sh"),
              "trap '' TERM\nwhile read -r l; do case \"$l\" in uci) echo uciok;; isready) echo readyok;; esac; done\n"
              "sleep 300\n");
  });
  t.Handshake();
  long long start = Proc::NowMs();
  t.Send("quit");
  EXPECT_EQ(t.P().Wait(60000), 0);
  long long waited = Proc::NowMs() - start;
  EXPECT_GE(waited, 4900);
  EXPECT_LT(waited, 9000);
}
