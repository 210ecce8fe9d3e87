// SimpleList: a doubly linked list of small values. The list owns its nodes;
// the values are copied in and whatever they point to stays the caller's.
#pragma once

#include <cstddef>

template <typename T>
class SimpleList {
 public:
  struct Node {
    T value;
    Node* next;
    Node* prev;
  };

  SimpleList() = default;
  SimpleList(const SimpleList&) = delete;
  SimpleList& operator=(const SimpleList&) = delete;
  virtual ~SimpleList() { clear(); }

  // Appends value at the tail.
  void add(const T& value) {
    if (count != 0 && tail == nullptr) return;
    Node* node = new Node{value, nullptr, tail};
    if (tail != nullptr) tail->next = node;
    else head = node;
    tail = node;
    ++count;
  }

  // Unlinks and frees the node at index (counted from the head); an index at
  // or beyond the count does nothing.
  void remove(size_t index) {
    if (index >= count) return;
    Node* node = head;
    for (size_t i = 0; i < index && node != nullptr; ++i) node = node->next;
    if (node == nullptr) return;
    if (node->prev != nullptr) node->prev->next = node->next;
    else head = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else tail = node->prev;
    delete node;
    --count;
  }

  void clear() {
    while (head != nullptr) {
      Node* next = head->next;
      delete head;
      head = next;
    }
    tail = nullptr;
    count = 0;
  }

  Node* Head() const { return head; }
  Node* Tail() const { return tail; }
  size_t Count() const { return count; }

 private:
  Node* head = nullptr;
  Node* tail = nullptr;
  size_t count = 0;
};
