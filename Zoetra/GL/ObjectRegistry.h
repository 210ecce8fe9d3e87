// The live objects of one kind that the resource manager has handed out.
//
// Callers give objects back by interface pointer; the registry tells the
// manager's own objects from anything else it is handed (unknown or already
// freed pointers are ignored instead of being trusted), and owns the one
// reference of each object until it is freed.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "Common/ComSupport.h"

namespace ZoetraGL {

template <class Object, class Interface>
class ObjectRegistry {
 public:
  // Keeps `adopted` (its creation reference) and answers its interface.
  Interface* Add(Object* adopted) {
    Interface* face = adopted;
    std::lock_guard<std::mutex> guard(m_mutex);
    m_objects[face] = ComSmartPtr<Object>(adopted);
    return face;
  }

  // A reference to the live object behind `face`; empty when unknown.
  ComSmartPtr<Object> Find(Interface* face) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_objects.find(face);
    return it == m_objects.end() ? ComSmartPtr<Object>() : it->second;
  }

  // Removes the object behind `face` and hands over the registry's reference.
  ComSmartPtr<Object> Take(Interface* face) {
    std::lock_guard<std::mutex> guard(m_mutex);
    auto it = m_objects.find(face);
    if (it == m_objects.end()) return {};
    ComSmartPtr<Object> object = std::move(it->second);
    m_objects.erase(it);
    return object;
  }

  // Removes every object and hands over their references.
  std::vector<ComSmartPtr<Object>> TakeAll() {
    std::lock_guard<std::mutex> guard(m_mutex);
    std::vector<ComSmartPtr<Object>> all;
    for (auto& [face, object] : m_objects) all.push_back(std::move(object));
    m_objects.clear();
    return all;
  }

 private:
  std::mutex m_mutex;
  std::map<Interface*, ComSmartPtr<Object>> m_objects;
};

}  // namespace ZoetraGL
