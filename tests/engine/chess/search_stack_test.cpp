// The explicit stack and the two free-list pools behind frames and items.
#include <gtest/gtest.h>

#include "localvariables.h"
#include "parstack.h"

// Pushes and pops by hand, then checks the links, counts and addresses that result. The stack is
// doubly linked and holds the caller's pointers, so Pop returns the very address pushed. Popped
// items and deleted frames go to last-in, first-out free lists whose counters outlive a single
// test, so they are compared with a snapshot, not with zero.
TEST(SearchStack, PushPopKeepsLinksAndEmptiesCleanly) {
  ParStack<int> s;
  EXPECT_EQ(1, s.Empty());
  EXPECT_EQ(0, s.CountItems());
  int a = 1, b = 2, c = 3;
  ParItem<int>* ia = s.Push(&a);
  ParItem<int>* ib = s.Push(&b);
  ParItem<int>* ic = s.Push(&c);
  EXPECT_EQ(ia, s.first);
  EXPECT_EQ(ic, s.top);
  EXPECT_EQ(ic, s.last);
  EXPECT_EQ(ib, ic->prev);
  EXPECT_EQ(ic, ib->next);
  EXPECT_EQ(nullptr, ic->next);
  EXPECT_EQ(3, s.CountItems());
  EXPECT_EQ(&c, s.GetLstStEl());

  EXPECT_EQ(&c, s.Pop());
  EXPECT_EQ(ib, s.top);
  EXPECT_EQ(ib, s.last);
  EXPECT_EQ(nullptr, ib->next);
  EXPECT_EQ(&b, s.Pop());
  EXPECT_EQ(&a, s.Pop());
  EXPECT_EQ(nullptr, s.first);
  EXPECT_EQ(nullptr, s.top);
  EXPECT_EQ(nullptr, s.last);
  EXPECT_EQ(1, s.Empty());
  EXPECT_EQ(0, s.CountItems());
}

TEST(SearchStack, ItemsAreReusedLastFreedFirstAcrossInstantiations) {
  ParStack<int> ints;
  ParStack<LocalVariables> frames;
  int x = 0;
  ParItem<int>* first = ints.Push(&x);
  ParItem<int>* second = ints.Push(&x);
  ints.Pop();  // frees second
  ints.Pop();  // frees first
  // Taken once both blocks are free again, so the two pushes below must leave it unchanged.
  long long allocated = par_item_allocated;
  // The other instantiation draws from the same pool, newest block first.
  LocalVariables* dummy = nullptr;
  void* a = frames.Push(dummy);
  void* b = frames.Push(dummy);
  // first was popped after second, so it heads the free list and comes back first.
  EXPECT_EQ(static_cast<void*>(first), a);
  EXPECT_EQ(static_cast<void*>(second), b);
  EXPECT_EQ(allocated, par_item_allocated);
  frames.Pop();
  frames.Pop();
}

TEST(SearchStack, FramesComeBackFromThePool) {
  LocalVariables* a = new LocalVariables;
  LocalVariables* b = new LocalVariables;
  delete a;
  delete b;
  long long allocated = locva_allocated;
  // Both frames are in the pool here; c and d take one each, hence the drop of two.
  long long freeCount = locva_free;
  LocalVariables* c = new LocalVariables;  // last freed, first reused
  LocalVariables* d = new LocalVariables;
  EXPECT_EQ(b, c);
  EXPECT_EQ(a, d);
  EXPECT_EQ(allocated, locva_allocated);
  EXPECT_EQ(freeCount - 2, locva_free);
  delete c;
  delete d;
}
