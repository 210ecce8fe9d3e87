// CAEHost as the effect's memory allocator: blocks in host handles, kept
// locked until the effect frees them.
#include "Plugins/TransitionsAE/AEHost.h"
#include "Plugins/TransitionsAE/HostHandles.h"
#include "Plugins/TransitionsAE/PictureStride.h"

bool CAEHost::Allocate(void** block, unsigned long size) {
  if (block == nullptr || m_pInData == nullptr) return false;
  *block = nullptr;
  PF_Handle handle = TransitionsAE::NewHostHandle(m_pInData, size);
  void* pointer = TransitionsAE::LockHostHandle(m_pInData, handle);
  if (pointer == nullptr) {
    TransitionsAE::DisposeHostHandle(m_pInData, handle);
    return false;
  }
  *block = pointer;
  addAllocInfoToList(handle, pointer);
  return true;
}

void CAEHost::Free(void* block) {
  PF_Handle handle = extractAllocInfoFromList(block);
  if (handle == nullptr) return;
  TransitionsAE::UnlockHostHandle(m_pInData, handle);
  TransitionsAE::DisposeHostHandle(m_pInData, handle);
}

bool CAEHost::AllocatePicture(unsigned char** pixels, int width, int height, int bytesPerPixel, int* rowBytes) {
  if (pixels != nullptr) *pixels = nullptr;
  if (pixels == nullptr || rowBytes == nullptr) return false;
  const std::optional<TransitionsAE::PictureLayout> layout = TransitionsAE::LayoutPicture(width, height, bytesPerPixel);
  if (!layout) return false;
  void* block = nullptr;
  if (!Allocate(&block, layout->byteCount)) return false;
  *pixels = static_cast<unsigned char*>(block);
  *rowBytes = layout->rowBytes;
  return true;
}

void CAEHost::FreePicture(unsigned char* pixels) { Free(pixels); }

void CAEHost::addAllocInfoToList(PF_Handle handle, void* pointer) { m_AllocList.add(_tagPF_AllocInfo{handle, pointer}); }

PF_Handle CAEHost::extractAllocInfoFromList(void* pointer) {
  size_t index = 0;
  for (auto* node = m_AllocList.Head(); node != nullptr; node = node->next, ++index) {
    if (node->value.pointer != pointer) continue;
    PF_Handle handle = node->value.handle;
    m_AllocList.remove(index);
    return handle;
  }
  return nullptr;
}
