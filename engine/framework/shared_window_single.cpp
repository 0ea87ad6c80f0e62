// One participant: nothing to share with.
#include "shared_window.h"

void SharedWindowOpen() {}

void* SharedWindow(std::size_t* bytes, int* leader) {
  *bytes = 0;
  *leader = 1;
  return nullptr;
}
