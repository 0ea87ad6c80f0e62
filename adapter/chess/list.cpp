/*
 * Handles fixed-size move lists, where size bounds the entries in use, and move lines, where a 0
 * ends the moves.
 */
#include "chess/list.h"

#include <cstring>

void list_clear(move_list *list) { list->size = 0; }

void list_add(move_list *list, int move, int value) {
  // Only a made-up position (many queens from a FEN) can fill the list.
  if (list->size >= LIST_SIZE) return;
  list->move[list->size] = (uint16_t)move;
  list->value[list->size] = (int16_t)value;
  list->size++;
}

void list_copy(move_list *dst, const move_list *src) {
  dst->size = src->size;
  // Entries past size are left as they were in dst.
  memcpy(dst->move, src->move, sizeof(dst->move[0]) * src->size);
  memcpy(dst->value, src->value, sizeof(dst->value[0]) * src->size);
}

bool list_contains(const move_list *list, int move) {
  for (int i = 0; i < list->size; i++) {
    if (list->move[i] == move) return true;
  }
  return false;
}

void line_clear(uint16_t *line) { line[0] = 0; }

void line_copy(uint16_t *dst, const uint16_t *src) {
  int i = 0;
  for (; src[i] != 0; i++) dst[i] = src[i];
  // The 0 is written too, so dst needs one more entry than there are moves.
  dst[i] = 0;
}
