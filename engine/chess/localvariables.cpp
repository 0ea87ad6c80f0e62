/*
 * Recycles search frames last in, first out: delete pushes a block, new pops it, and none goes
 * back to the system here.
 */
#include "localvariables.h"

#include <new>

LocalVariables* free_locva = nullptr;
long long locva_allocated = 0;
long long locva_free = 0;

ParItem<void>* free_par_item = nullptr;
long long par_item_allocated = 0;
long long par_item_free = 0;

void* LocalVariables::operator new(std::size_t size) {
  LocalVariables* f = free_locva;
  if (f) {
    // The size is not compared, so a larger derived class must not share this pool.
    free_locva = f->next;
    --locva_free;
    return static_cast<void*>(f);
  }
  ++locva_allocated;
  return ::operator new(size);
}

void LocalVariables::operator delete(void* block, std::size_t) {
  if (!block) return;
  LocalVariables* f = static_cast<LocalVariables*>(block);
  f->next = free_locva;
  free_locva = f;
  ++locva_free;
}
