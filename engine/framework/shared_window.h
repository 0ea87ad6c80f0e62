// Memory that the participants on one machine share: one block, made by all
// of them together when the message layer starts, for the transposition
// table. The one-participant build has none.
#pragma once

#include <cstddef>

// Collective: every participant calls it once, right after the message
// layer has started. Participant 0 decides the size for all (megabytes in
// ORVANE_SHARED_TABLE_MB, none when unset or 0); the lowest-numbered
// participant of each machine clears the block before anyone uses it.
void SharedWindowOpen();
// The block of this machine, or null; *bytes its size and *leader 1 for
// the participant that clears and ages what lives in it.
void* SharedWindow(std::size_t* bytes, int* leader);
