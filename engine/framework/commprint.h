// Diagnostics to the participant's own error file "./Error/SFehler<n>".
// The directory is never created: without it the diagnostics are dropped.
#pragma once

class CommPrint {
 public:
  // Appends the formatted text to the error file of participant id; the file
  // is opened and closed per call so the text is on disk on return.
  static int mefprint(int id, const char* format, ...)
      __attribute__((format(printf, 2, 3)));
  // Decimal text of n (with '-' when negative) into buf, terminated; buf
  // needs 12 bytes.
  static void itoa(int n, char* buf);
  // Reverses a terminated string in place.
  static void reverse(char* s);
};
