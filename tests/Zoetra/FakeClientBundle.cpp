// A stand-in for TarrowClient.bundle: its creator records what the manager
// asks of it and answers the manager's own in-process effect.
#include <cstring>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "tests/Zoetra/FakeClientRecord.h"

namespace {

FakeClientRecord g_record;

void CopyText(char* out, const char* text) {
  std::strncpy(out, text != nullptr ? text : "", kFakeClientTextSize - 1);
  out[kFakeClientTextSize - 1] = '\0';
}

class FakeCreator : public ComObject<IOutOfProcessEffectsCreator> {
 public:
  FakeCreator() { AnswerInterface(IID_OutOfProcessEffectsCreator, static_cast<IOutOfProcessEffectsCreator*>(this)); }

  IVideoEffect* CreateEffect(const char* family, unsigned int effectId) override {
    ++g_record.createCalls;
    CopyText(g_record.lastFamily, family);
    g_record.lastEffectId = effectId;
    return g_record.manager != nullptr ? g_record.manager->CreateEffect(family, effectId) : nullptr;
  }
  bool SetHostInformation(const HostInfoEx* info) override {
    ++g_record.hostInfoCalls;
    CopyText(g_record.lastHostName, info != nullptr ? info->name : nullptr);
    return true;
  }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) IOutOfProcessEffectsCreator* GetOutOfProcessEffectsCreator(
    IZoetra* manager) {
  g_record.manager = manager;
  return new FakeCreator();
}

extern "C" __attribute__((visibility("default"))) FakeClientRecord* GetFakeClientRecord() { return &g_record; }
