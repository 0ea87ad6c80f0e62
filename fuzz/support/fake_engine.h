// A UCI engine inside the harness process, on a thread behind the pipes of
// main_engine: it answers "uci", "isready", every "go" (at once, or at
// "stop"/"ponderhit" for "go infinite"/"go ponder") with the first legal
// move of the position it was given, so tramont runs as with a real child.
// A "position" that is not a legal game ends the process: tramont must
// never send one.
#pragma once

// Once: pipes, thread, and tramont's handshake (uci_start) with it.
void fake_engine_start();
// Waits until everything tramont sent has been read and answered.
void fake_engine_settle();
// Between inputs: drops unread answers, forgets a running search, and
// shakes hands again so that tramont's engine state starts afresh.
void fake_engine_reset();
// Writes a line into tramont's engine input as if the engine had sent it
// (a hostile engine); dropped when the pipe is full.
void fake_engine_inject(const char *line);
// While held, every search waits for "stop" (or the next "go") before it
// answers, so that lines injected meanwhile arrive during the search.
void fake_engine_hold(bool hold);
// Lets tramont read and handle every engine line there is, at most max.
// handle reads one line (e.g. engine_input_step); false from the guard
// around it (a fatal error) ends the pumping.
template <class F>
void fake_engine_pump(F handle, int max);
bool fake_engine_has_input();

template <class F>
void fake_engine_pump(F handle, int max) {
  for (int i = 0; i < max; i++) {
    fake_engine_settle();
    if (!fake_engine_has_input()) return;
    if (!handle()) return;
  }
}
