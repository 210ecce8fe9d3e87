/* The platform's memory handles: the stand-in for the Memory Manager calls
 * (NewHandle, HLock, HUnlock, DisposeHandle, GetHandleSize) that plug-ins
 * fall back on when the host offers no handle callback.
 *
 * A handle names a master pointer, and *handle is the data, which never moves
 * (locking and unlocking change nothing). The hosts of this tree make their
 * own handles with NewHandle too, so a handle from either side can be read,
 * locked and disposed of by the other. The block is one allocation: the
 * header below, then the data. Whoever made a handle, or took it over,
 * disposes of it exactly once. */
#ifndef CORVANE_AE_MEMORY_HANDLES_H
#define CORVANE_AE_MEMORY_HANDLES_H

#include <stdint.h>
#include <stdlib.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef char **Handle;
typedef long Size;

/* The block behind a handle: the master pointer comes first, so the handle
 * is the block's address. */
typedef struct PlatformHandleBlock {
  char *master;
  Size size;
  void *reserved[2];  /* makes the header 32 bytes, so the data is 16-byte aligned */
} PlatformHandleBlock;

/* A new handle of size bytes (zero-filled), or null. */
static inline Handle NewHandle(Size size) {
  PlatformHandleBlock *block;
  if (size < 0 || (uint64_t)size > SIZE_MAX - sizeof(PlatformHandleBlock)) return NULL;
  block = (PlatformHandleBlock *)calloc(1, sizeof(PlatformHandleBlock) + (size_t)size);
  if (block == NULL) return NULL;
  block->master = (char *)(block + 1);
  block->size = size;
  return &block->master;
}

static inline void HLock(Handle handle) { (void)handle; }

static inline void HUnlock(Handle handle) { (void)handle; }

static inline Size GetHandleSize(Handle handle) {
  return handle == NULL ? 0 : ((PlatformHandleBlock *)handle)->size;
}

static inline void DisposeHandle(Handle handle) {
  if (handle != NULL) free((PlatformHandleBlock *)handle);
}

#ifdef __cplusplus
}
#endif

#endif
