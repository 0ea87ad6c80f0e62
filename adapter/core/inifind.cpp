/*
 * Finds the INI file and rebases relative path options on its folder. inifind_candidates() builds
 * one ordered list, current folder first, then the user's configuration, then the installed copy;
 * inifind_default() picks from it and inifind_places() prints it. inifind_resolve_paths() rewrites
 * option values, so it has to run after they are set.
 */
#include "core/inifind.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/option.h"

static const char INI_NAME[] = "tramont.ini";

// Cuts path at its last "/" (the folder; "." when there is none).
static void path_dir(char *path) {
  // "/a/b" becomes "/a", "/a" becomes "/", and "a" becomes ".".
  char *slash = strrchr(path, '/');
  if (slash == nullptr)
    strcpy(path, ".");
  else if (slash == path)
    path[1] = '\0';
  else
    *slash = '\0';
}

static bool path_format(char *out, int size, const char *a, const char *b) {
  int n = snprintf(out, (size_t)size, "%s%s", a, b);
  // snprintf returns the length it needed, so n >= size means the path was cut.
  return n > 0 && n < size;
}

// The installed layout: <prefix>/bin/tramont beside <prefix>/share/tramont.
static bool exe_share_ini(char *out, int size) {
  char exe[INIFIND_PATH_SIZE];
  // readlink() adds no terminator, hence the byte held back for it.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return false;
  exe[n] = '\0';
  // The first cut drops the program name, the second its folder: /usr/bin/tramont leaves /usr.
  path_dir(exe);
  path_dir(exe);
  return path_format(out, size, exe, "/share/tramont/tramont.ini");
}

static int inifind_candidates(char places[INIFIND_PLACES][INIFIND_PATH_SIZE]) {
  int n = 0;
  snprintf(places[n++], INIFIND_PATH_SIZE, "./%s", INI_NAME);
  const char *xdg = getenv("XDG_CONFIG_HOME");
  const char *home = getenv("HOME");
  // A relative XDG_CONFIG_HOME counts as unset, and HOME is used instead.
  if (xdg != nullptr && xdg[0] == '/') {
    // n advances only when the path fits, so the next candidate overwrites a cut one.
    if (path_format(places[n], INIFIND_PATH_SIZE, xdg, "/tramont/tramont.ini")) n++;
  } else if (home != nullptr && home[0] != '\0') {
    if (path_format(places[n], INIFIND_PATH_SIZE, home, "/.config/tramont/tramont.ini")) n++;
  }
  if (exe_share_ini(places[n], INIFIND_PATH_SIZE)) n++;
  return n;
}

void inifind_default(char *path, int size) {
  static char places[INIFIND_PLACES][INIFIND_PATH_SIZE];
  int n = inifind_candidates(places);
  // Found here or nowhere, the plain name keeps messages and the log as
  // they always were.
  snprintf(path, (size_t)size, "%s", INI_NAME);
  if (access(places[0], R_OK) == 0) return;
  for (int i = 1; i < n; i++) {
    // A readable file whose path would not fit is passed over, since a cut path would name another
    // file.
    if (access(places[i], R_OK) == 0 && (int)strlen(places[i]) < size) {
      strcpy(path, places[i]);
      return;
    }
  }
}

void inifind_places(char *text, int size) {
  static char places[INIFIND_PLACES][INIFIND_PATH_SIZE];
  int n = inifind_candidates(places);
  text[0] = '\0';
  for (int i = 0; i < n; i++) {
    size_t used = strlen(text);
    snprintf(text + used, (size_t)size - used, "%s%s", i > 0 ? ", " : "", places[i]);
  }
}

static void resolve_one(const char *name, const char *dir) {
  const char *value = option_get(name);
  if (value[0] == '\0' || value[0] == '/') return;
  char path[INIFIND_PATH_SIZE];
  int n = snprintf(path, sizeof path, "%s/%s", dir, value);
  // When the joined path is too long, the option keeps its relative value.
  if (n > 0 && n < (int)sizeof path) option_set(name, path);
}

void inifind_resolve_paths(const char *ini_path) {
  char dir[INIFIND_PATH_SIZE];
  snprintf(dir, sizeof dir, "%s", ini_path);
  path_dir(dir);
  // Relative values already start from the current folder, so they can stay as they are.
  if (strcmp(dir, ".") == 0) return;
  // With "conf/tramont.ini" read from /home/u, dir becomes /home/u/conf; if getcwd() fails or the
  // result is too long, dir stays relative.
  if (dir[0] != '/') {
    char cwd[INIFIND_PATH_SIZE], full[INIFIND_PATH_SIZE];
    if (getcwd(cwd, sizeof cwd) != nullptr && snprintf(full, sizeof full, "%s/%s", cwd, dir) < (int)sizeof full)
      strcpy(dir, full);
  }
  resolve_one("EngineDir", dir);
  resolve_one("BookFile", dir);
  resolve_one("LogFile", dir);
}
