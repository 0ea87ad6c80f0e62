// The engine's options in the GUI: XBoard's "feature option", "memory" and
// "cores". A value the GUI sets reaches an idle engine at once; during a
// search it waits until the engine is idle again (an analysis restarts
// with it).
#pragma once

// "feature memory=1", "feature smp=1" and one "feature option" per option.
void xboard_option_features();
// "option NAME=VALUE", "option NAME" (a button); line is the GUI's line.
void xboard_option_command(const char *text, const char *line);
void xboard_memory_command(const char *text, const char *line);
void xboard_cores_command(const char *text, const char *line);
// Sends the values that waited for the search's end, once none is running.
void xboard_option_flush();
// Megabytes tramont itself keeps (its book file included), for "memory".
int xboard_own_megabytes();
