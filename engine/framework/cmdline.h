// orvane's command line: usage, version and the debugger switches.
#pragma once

// Reads the arguments left after the message layer took its own.  Returns
// -1 when the engine is to run, else the status to exit with (0 after
// --help or --version, 2 after a wrong argument).  *debugger gets "-ddd" or
// "-gdb" when one was given.  Only a participant that speaks prints.
int ReadCommandLine(int argc, char** argv, int speaks, const char** debugger);
