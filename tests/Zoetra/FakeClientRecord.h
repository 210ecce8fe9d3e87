// What the fake client bundle of the manager tests records.
#pragma once

struct IZoetra;

inline constexpr int kFakeClientTextSize = 64;

struct FakeClientRecord {
  IZoetra* manager = nullptr;  // as given to GetOutOfProcessEffectsCreator
  int createCalls = 0;
  char lastFamily[kFakeClientTextSize] = {};
  unsigned int lastEffectId = 0;
  int hostInfoCalls = 0;
  char lastHostName[kFakeClientTextSize] = {};
};

extern "C" {
typedef FakeClientRecord* (*GetFakeClientRecordFunc)();
}
