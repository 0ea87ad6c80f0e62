// Explicit LIFO stack of search frames (and of ints for the job self-test).
// Items come from one free list shared by every instantiation, so a running
// search never reaches the system allocator once the pool has warmed up.
#pragma once

#include <cstddef>
#include <new>

template <class T>
struct ParItem {
  ParItem* prev;  // towards the bottom
  ParItem* next;  // towards the top; free-list link while pooled
  T* elem;        // not owned

  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size);
};

// Every ParItem<T> has the same layout (three pointers), so one pool serves
// them all.  Defined in localvariables.cpp.
extern ParItem<void>* free_par_item;
extern long long par_item_allocated;  // blocks ever taken from the system
extern long long par_item_free;       // blocks currently in the pool

template <class T>
void* ParItem<T>::operator new(std::size_t size) {
  static_assert(sizeof(ParItem<T>) == sizeof(ParItem<void>), "item layout");
  ParItem<void>* f = free_par_item;
  if (f) {
    free_par_item = f->next;
    --par_item_free;
    return static_cast<void*>(f);
  }
  ++par_item_allocated;
  return ::operator new(size);
}

template <class T>
void ParItem<T>::operator delete(void* block, std::size_t) {
  if (!block) return;
  ParItem<void>* f = ::new (block) ParItem<void>;
  f->next = free_par_item;
  free_par_item = f;
  ++par_item_free;
}

template <class T>
struct ParStack {
  ParItem<T>* first = nullptr;  // bottom item
  ParItem<T>* top = nullptr;    // top item
  ParItem<T>* last = nullptr;   // equals top whenever not empty

  ParItem<T>* Push(T* e) {
    ParItem<T>* it = new ParItem<T>;
    it->prev = top;
    it->next = nullptr;
    it->elem = e;
    if (top) {
      top->next = it;
      top = it;
      last = it;
    } else {
      first = top = last = it;
    }
    return it;
  }

  // Requires a non-empty stack.
  T* Pop() {
    ParItem<T>* it = top;
    T* e = it->elem;
    top = it->prev;
    if (top) {
      top->next = nullptr;
      last = top;
    } else {
      first = last = nullptr;
    }
    delete it;
    return e;
  }

  // Top element; requires a non-empty stack.
  T* GetLstStEl() const { return top->elem; }

  int Empty() const { return top == nullptr ? 1 : 0; }

  int CountItems() const {
    int n = 0;
    for (ParItem<T>* it = first; it; it = it->next) ++n;
    return n;
  }
};
