// Calling an interface operation the way a separately built module does: by
// its slot index in the object's virtual table, with the object as the first
// argument, never through the C++ declaration.
#pragma once

template <class R, class... Args>
R CallSlot(void* object, int slot, Args... args) {
  using Function = R (*)(void*, Args...);
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Function>(table[slot])(object, args...);
}

// What a recording test object saw last: the slot that ran and one argument
// that shows the call's arguments arrived in order.
struct SlotRecord {
  int slot = -1;
  long long marker = 0;
  void Hit(int s, long long m) {
    slot = s;
    marker = m;
  }
};
