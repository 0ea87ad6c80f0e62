// Memory that the participants on one machine share: one block, made by all
// of them together, for the transposition table. The one-participant build
// has none.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Megabytes of the block per participant of the machine until a size is
// asked for. Small: at four participants 32 MB in all reached depth faster
// than 128 MB, 64 MB or 16 MB (a smaller tree at about the same rate).
const long long kSharedMbPerParticipant = 8;

// Collective: every participant calls it once, right after the message
// layer has started. A machine with two or more participants gets a block
// of kSharedMbPerParticipant each (at most half its free memory);
// ORVANE_SHARED_TABLE_MB in participant
// 0's environment fixes the size for the whole run instead (0: no block,
// every participant keeps a table of its own). The lowest-numbered
// participant of each machine clears the block before anyone uses it.
void SharedWindowOpen();
// Collective over the participants of this machine: the block is made anew
// with mb megabytes; whatever lived in the old one must be gone. Nothing
// changes when the size is fixed from outside or the machine has no block
// to share. 1 when the machine has a block afterwards.
int SharedWindowResize(long long mb);
// 1 when a resize can change something: the size is not fixed from outside.
int SharedWindowResizable();
// 1 when this participant shares its machine with others (so takes part in
// a resize).
int SharedWindowHere();
// The block of this machine, or null; *bytes its size and *leader 1 for
// the participant that clears and ages what lives in it.
void* SharedWindow(std::size_t* bytes, int* leader);
// 1 when the run's participants are not all on this machine (another one
// reaches some of them only over the network).
int RunSpansMachines();
// 1 when participant rank shares this participant's block (the same
// machine's table): what one of them stores the other finds by itself.
int SharedWindowWith(int rank);
// The lowest-numbered participant on participant rank's machine (-1 for a
// number outside the run): one address per machine.
int MachineLeader(int rank);
// A small board beside the table: one word per participant of the run, each
// on a cache line of its own, that the participants of one machine read
// and write without messages (each writes only its own). The word of
// participant rank, or null when rank is not on this machine or nobody
// shares it. Made with the table's block by SharedWindowOpen, and kept
// when the table is resized.
std::atomic<std::uint64_t>* BoardWord(int rank);
