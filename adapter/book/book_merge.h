// merge-book: merges two books sorted by key into one; a position of the
// first book keeps exactly its own moves, the second adds only positions
// the first lacks.
#pragma once

// The tool: "merge-book" -in1 file -in2 file [-out file].
void book_merge(int argc, char **argv);
