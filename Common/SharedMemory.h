#pragma once

#include <string>

// A named POSIX shared-memory segment mapped into this process. Frames cross
// between the out-of-process client and server in such segments: one side
// creates a segment under a logical name and owns it, the other side attaches
// to the same name for one call. The name handed to the system is the decimal
// 64-bit FNV-1a hash of the logical name, since logical names can be long.
//
// Ownership: the object that created the segment unlinks it when it frees it
// (explicitly, on a new InitSharedMemory, or on destruction); an object that
// attached only unmaps and closes. An object has no lock: one thread uses it
// at a time.
class CSharedMemory {
public:
  CSharedMemory() = default;
  ~CSharedMemory();

  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // Releases whatever the object held, then creates (create = true) or
  // attaches to (create = false) the segment of that logical name and maps
  // `size` bytes of it. A create that meets an existing segment attaches to
  // it without owning it. An attach fails when the segment is smaller than
  // `size` or belongs to another user. True when the object is inited.
  bool InitSharedMemory(const std::string& name, bool create, unsigned int size);

  // Unmaps, closes, unlinks when owner, and empties the object.
  void FreeSharedMemory();

  bool IsInited() const { return m_descriptor >= 0 && m_buffer != nullptr; }
  void* GetBuffer() const { return IsInited() ? m_buffer : nullptr; }
  unsigned int GetCurrentSize() const { return IsInited() ? m_currentSize : 0; }
  std::string GetName() const { return m_name; }
  bool IsOwner() const { return m_owner; }
  // Whether the segment still has its name in the system (false once it was
  // unlinked, by this object's owner or by anyone else, or when not inited).
  bool IsLinked() const;
  // Whether the segment still holds every byte this object maps (false once
  // someone cut it short, whereupon touching the bytes past its new end
  // raises SIGBUS; see FaultGuard.h), or when not inited.
  bool IsWhole() const;

  // Grows the segment to at least `size` bytes. A size that already fits
  // changes nothing; a larger one frees the segment and makes a new one of
  // that size under the same name (the content is not kept).
  bool ResizeBuffer(unsigned int size);

  // The name given to the system for a logical name: the decimal FNV-1a hash.
  static std::string SystemName(const std::string& name);

  // Makes the logical name free for a new segment of this user: a segment of
  // that name that belongs to this user (one left by a process that ended
  // without unlinking it) is unlinked. False when the name stays taken, by a
  // segment of another user.
  static bool RemoveOwnSegment(const std::string& name);

private:
  // -1 rather than 0 marks "no descriptor": 0 is a valid descriptor when the
  // process runs with standard input closed.
  int m_descriptor = -1;
  void* m_buffer = nullptr;
  std::string m_name;
  unsigned int m_currentSize = 0;
  bool m_owner = false;
  std::string m_systemName;
};
