// Vector: a growable array with the standard vector's layout and growth, plus
// add(), which appends a copy of its argument. StringLibrary::Split answers one.
#pragma once

#include <vector>

template <typename T>
class Vector : public std::vector<T> {
 public:
  using std::vector<T>::vector;

  void add(const T& value) { this->push_back(value); }
};
