// The chess worker role: a participant other than 0 runs the framework's
// worker loop with this class. It has no chess behaviour of its own yet.
#pragma once

#include "worker.h"

class ChessWorker : public Worker {};
