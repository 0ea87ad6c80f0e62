// Where the INI file is when the command line names none, and the INI
// file's relative paths taken from its own folder, so an installed tramont
// works from any folder.
#pragma once

enum { INIFIND_PATH_SIZE = 4096, INIFIND_PLACES = 3 };

// The first of ./tramont.ini, $XDG_CONFIG_HOME/tramont/tramont.ini (or
// $HOME/.config/tramont/tramont.ini) and ../share/tramont/tramont.ini next
// to the running program that can be read; "tramont.ini" when none can.
void inifind_default(char *path, int size);
// The places inifind_default looks at, comma-separated, for messages.
void inifind_places(char *text, int size);
// Makes EngineDir, BookFile and LogFile absolute against the folder of
// the INI file ini_path when they are relative and that folder is not ".".
void inifind_resolve_paths(const char *ini_path);
