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
    if (m_count != 0 && m_tail == nullptr) return;
    Node* node = new Node{value, nullptr, m_tail};
    if (m_tail != nullptr) m_tail->next = node;
    else m_head = node;
    m_tail = node;
    ++m_count;
  }

  // Unlinks and frees the node at index (counted from the head); an index at
  // or beyond the count does nothing.
  void remove(size_t index) {
    if (index >= m_count) return;
    Node* node = m_head;
    for (size_t i = 0; i < index && node != nullptr; ++i) node = node->next;
    if (node == nullptr) return;
    if (node->prev != nullptr) node->prev->next = node->next;
    else m_head = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else m_tail = node->prev;
    delete node;
    --m_count;
  }

  void clear() {
    while (m_head != nullptr) {
      Node* next = m_head->next;
      delete m_head;
      m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
  }

  Node* Head() const { return m_head; }
  Node* Tail() const { return m_tail; }
  size_t Count() const { return m_count; }

 private:
  Node* m_head = nullptr;
  Node* m_tail = nullptr;
  size_t m_count = 0;
};
