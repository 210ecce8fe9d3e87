// Helpers for the reference-counted interfaces: ComSmartPtr (owns one
// reference), ComObject (the IUnknown part of every implementation), and the
// recursive critical section CCritSect with its scoped CAutoLock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

#include "Contract/EffectInterfaces.h"

// Owns one reference to an interface. Taking a raw pointer adopts the
// reference the caller holds; copying adds a reference; destruction releases.
template <class T>
class ComSmartPtr {
 public:
  ComSmartPtr() = default;
  explicit ComSmartPtr(T* adopted) : m_p(adopted) {}
  ComSmartPtr(const ComSmartPtr& other) : m_p(other.m_p) {
    if (m_p) m_p->AddRef();
  }
  ComSmartPtr(ComSmartPtr&& other) noexcept : m_p(other.Detach()) {}
  ComSmartPtr& operator=(ComSmartPtr other) noexcept {
    std::swap(m_p, other.m_p);
    return *this;
  }
  ~ComSmartPtr() { Reset(); }

  // Shares a pointer someone else owns: adds a reference of our own.
  static ComSmartPtr Share(T* p) {
    if (p) p->AddRef();
    return ComSmartPtr(p);
  }

  // Releases the held reference (if any) and adopts `adopted`.
  void Reset(T* adopted = nullptr) {
    T* old = m_p;
    m_p = adopted;
    if (old) old->Release();
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(m_p, nullptr); }
  // Releases the held reference and answers the slot for an out-parameter.
  T** Receive() {
    Reset();
    return &m_p;
  }

  // Asks the held object for another interface; empty when it is not offered.
  template <class U>
  ComSmartPtr<U> Query(const _GUID& iid) const {
    ComSmartPtr<U> result;
    if (m_p) {
      void* face = nullptr;
      if (m_p->QueryInterface(iid, &face) == S_OK) result.Reset(static_cast<U*>(face));
    }
    return result;
  }

  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

// The IUnknown part of an object implementing one or more interfaces.
//
// Derive from ComObject<I1, I2, ...> (interfaces or abstract classes derived
// from them; constructor arguments go to the first) and, in the constructor,
// call AnswerInterface for every identifier the object answers. The count
// starts at 1: the creator owns the first reference. IID_IUnknown answers the
// first registered face unless registered explicitly. Release destroys the
// object through its virtual destructor when the count reaches zero.
template <class First, class... Rest>
class ComObject : public First, public Rest... {
 public:
  HRESULT QueryInterface(const _GUID& iid, void** out) override {
    if (!out) return E_POINTER;
    *out = FindInterface(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
  uint32_t Release() override {
    uint32_t old = m_refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (old == 1) {
      delete this;
      return 0;
    }
    return old - 1;
  }

 protected:
  template <class... Args>
  explicit ComObject(Args&&... args) : First(std::forward<Args>(args)...) {}
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  ~ComObject() override = default;

  // Answers `face` (a sub-object of this object) for `iid`. Later registrations
  // of the same identifier are ignored.
  void AnswerInterface(const _GUID& iid, void* face) {
    if (m_faceCount < kMaxFaces) m_faces[m_faceCount++] = Face{&iid, face};
  }
  // The sub-object registered for `iid`, or null.
  void* FindInterface(const _GUID& iid) const {
    for (int i = 0; i < m_faceCount; ++i) {
      if (IsEqualGUID(*m_faces[i].iid, iid)) return m_faces[i].pointer;
    }
    if (IsEqualGUID(iid, IID_IUnknown) && m_faceCount > 0) return m_faces[0].pointer;
    return nullptr;
  }

 private:
  struct Face {
    const _GUID* iid;
    void* pointer;
  };
  static constexpr int kMaxFaces = 8;

  std::atomic<uint32_t> m_refCount{1};
  Face m_faces[kMaxFaces] = {};
  int m_faceCount = 0;
};

// A recursive critical section: the owning thread may enter again.
class CCritSect {
 public:
  CCritSect() = default;
  CCritSect(const CCritSect&) = delete;
  CCritSect& operator=(const CCritSect&) = delete;
  virtual ~CCritSect() = default;

  void Enter() { m_mutex.lock(); }
  void Leave() { m_mutex.unlock(); }

 private:
  std::recursive_mutex m_mutex;
};

// Holds a CCritSect entered for its own lifetime; does nothing for null.
class CAutoLock {
 public:
  explicit CAutoLock(CCritSect* section) : m_section(section) {
    if (m_section) m_section->Enter();
  }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;
  ~CAutoLock() {
    if (m_section) m_section->Leave();
  }

 private:
  CCritSect* m_section;
};
