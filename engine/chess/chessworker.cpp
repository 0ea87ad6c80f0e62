#include "chessworker.h"
