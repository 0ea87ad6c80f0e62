// Bytes waiting on standard input, for polling the console without blocking.
#pragma once

// Number of bytes readable from descriptor 0 without blocking; 0 when the
// number cannot be obtained.
int keypressC();
