/* The basic suite: the host's directory of named suites. A plug-in acquires
 * a suite by name and version, receives a pointer to the suite's table of
 * functions, and releases it again when done. A host that lacks a suite, or
 * the version asked for, answers kSPSuiteNotFoundError and no table.
 *
 * Part of this tree's own stand-in for the hosts' plug-in SDK. The error
 * numbers are chosen here. */
#ifndef CORVANE_AE_SPBASIC_H
#define CORVANE_AE_SPBASIC_H

#include <stddef.h>

#include "HostSDK/AfterEffects/AE_EffectTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef A_long SPErr;
enum {
  kSPNoError = 0,
  kSPSuiteNotFoundError = 0x2001,
  kSPBadParameterError = 0x2002,
};

typedef struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char *name, A_long version, const void **suite);
  SPErr (*ReleaseSuite)(const char *name, A_long version);
  A_Boolean (*IsEqual)(const char *token1, const char *token2);
  SPErr (*AllocateBlock)(size_t size, void **block);
  SPErr (*FreeBlock)(void *block);
  SPErr (*ReallocateBlock)(void *block, size_t newSize, void **newblock);
  SPErr (*Undefined)(void);
} SPBasicSuite;

#ifdef __cplusplus
}
#endif

#endif
