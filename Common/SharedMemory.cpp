#include "Common/SharedMemory.h"

#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kOwnerReadWrite = 0600;

int OpenSegment(const std::string& systemName, int flags, mode_t mode) {
  int fd;
  do {
    fd = shm_open(systemName.c_str(), flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseDescriptor(int fd) {
  // close is not retried on Linux: the descriptor is released even when the
  // call reports EINTR, and a retry could close a descriptor reused meanwhile.
  close(fd);
}

bool Truncate(int fd, unsigned int size) {
  int rc;
  do {
    rc = ftruncate(fd, static_cast<off_t>(size));
  } while (rc < 0 && errno == EINTR);
  return rc == 0;
}

// Makes sure the segment behind `fd` holds at least `size` bytes before it is
// mapped: a segment this object just created gets its length; an existing one
// is never shrunk (that would fault its other users) and must belong to this
// user. An existing segment of length 0 is one whose creator has not sized it
// yet and may be sized here, as a create that meets it would.
bool PrepareLength(int fd, unsigned int size, bool createdHere, bool mayCreate) {
  if (createdHere) return Truncate(fd, size);
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid()) return false;
  if (st.st_size >= static_cast<off_t>(size)) return true;
  return mayCreate && st.st_size == 0 && Truncate(fd, size);
}

}  // namespace

CSharedMemory::~CSharedMemory() { FreeSharedMemory(); }

std::string CSharedMemory::SystemName(const std::string& name) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned char byte : name) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  }
  return std::to_string(hash);
}

bool CSharedMemory::RemoveOwnSegment(const std::string& name) {
  const std::string systemName = SystemName(name);
  const int fd = OpenSegment(systemName, O_RDONLY, 0);
  if (fd < 0) return errno == ENOENT;
  struct stat st {};
  const bool mine = fstat(fd, &st) == 0 && st.st_uid == geteuid();
  CloseDescriptor(fd);
  return mine && (shm_unlink(systemName.c_str()) == 0 || errno == ENOENT);
}

bool CSharedMemory::InitSharedMemory(const std::string& name, bool create, unsigned int size) {
  FreeSharedMemory();

  const std::string systemName = SystemName(name);
  bool createdHere = false;
  int fd;
  if (create) {
    fd = OpenSegment(systemName, O_RDWR | O_CREAT | O_EXCL, kOwnerReadWrite);
    createdHere = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = OpenSegment(systemName, O_RDWR | O_CREAT, kOwnerReadWrite);
  } else {
    fd = OpenSegment(systemName, O_RDWR, 0);
  }
  if (fd < 0) return false;

  void* buffer = nullptr;
  if (size > 0 && PrepareLength(fd, size, createdHere, create)) {
    // Frames fill their segments whole: mapping every page up front costs far
    // less than taking one fault per page while the pixels are copied.
    buffer = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (buffer == MAP_FAILED) buffer = nullptr;
  }
  if (buffer == nullptr) {
    if (createdHere) shm_unlink(systemName.c_str());
    CloseDescriptor(fd);
    return false;
  }

  m_descriptor = fd;
  m_buffer = buffer;
  m_name = name;
  m_currentSize = size;
  m_owner = createdHere;
  m_systemName = systemName;
  return true;
}

bool CSharedMemory::IsLinked() const {
  struct stat st {};
  return IsInited() && fstat(m_descriptor, &st) == 0 && st.st_nlink > 0;
}

bool CSharedMemory::IsWhole() const {
  struct stat st {};
  return IsInited() && fstat(m_descriptor, &st) == 0 && st.st_size >= static_cast<off_t>(m_currentSize);
}

void CSharedMemory::FreeSharedMemory() {
  if (m_buffer != nullptr) munmap(m_buffer, m_currentSize);
  if (m_descriptor >= 0) {
    CloseDescriptor(m_descriptor);
    if (m_owner) shm_unlink(m_systemName.c_str());
  }
  m_buffer = nullptr;
  m_descriptor = -1;
  m_name.clear();
  m_systemName.clear();
  m_currentSize = 0;
  m_owner = false;
}

bool CSharedMemory::ResizeBuffer(unsigned int size) {
  if (!IsInited()) return false;
  if (m_currentSize >= size) return true;
  const std::string name = m_name;
  const bool owner = m_owner;
  FreeSharedMemory();
  return InitSharedMemory(name, owner, size);
}
