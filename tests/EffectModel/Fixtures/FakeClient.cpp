// A stand-in out-of-process client bundle. CLIENT_NO_ENTRY leaves out
// "GetOutOfProcessEffectsCreator".
#include <atomic>

#include "Common/ComSupport.h"
#include "Common/LibZoetra.h"
#include "Contract/ZoetraInterfaces.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> g_liveCreators{0};

class FakeCreator : public ComObject<IOutOfProcessEffectsCreator> {
 public:
  FakeCreator() {
    AnswerInterface(IID_OutOfProcessEffectsCreator, static_cast<IOutOfProcessEffectsCreator*>(this));
    ++g_liveCreators;
  }
  ~FakeCreator() override { --g_liveCreators; }
  IVideoEffect* CreateEffect(const char*, unsigned int) override { return nullptr; }
  // Answers whether the manager was recorded before the creator was made.
  bool SetHostInformation(const HostInfoEx*) override { return GetLibZoetra() != nullptr; }
};

}  // namespace

#ifndef CLIENT_NO_ENTRY
EXPORT IOutOfProcessEffectsCreator* GetOutOfProcessEffectsCreator(IZoetra* manager) {
  InitLibZoetra(manager);
  return new FakeCreator;
}
#endif

EXPORT int LiveCreators() { return g_liveCreators.load(); }
