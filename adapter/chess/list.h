// Move lists with one value per move, and 0-terminated move lines.
#pragma once

#include <cstdint>

enum { LIST_SIZE = 256, LINE_SIZE = 256 };

struct move_list {
  int16_t size;
  uint16_t move[LIST_SIZE];
  int16_t value[LIST_SIZE];
};

void list_clear(move_list *list);
// Appends; a full list keeps its moves and drops the new one.
void list_add(move_list *list, int move, int value);
inline int list_size(const move_list *list) { return list->size; }
inline int list_move(const move_list *list, int i) { return list->move[i]; }
inline int list_value(const move_list *list, int i) { return list->value[i]; }
void list_copy(move_list *dst, const move_list *src);
bool list_contains(const move_list *list, int move);

void line_clear(uint16_t *line);
void line_copy(uint16_t *dst, const uint16_t *src);
