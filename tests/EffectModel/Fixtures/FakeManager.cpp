// A stand-in plug-in manager bundle for the loading tests. Compile-time
// switches make the variants: MANAGER_LOCATION names the copy (answered as the
// "Location" setting), MANAGER_NO_ENTRY leaves out "GetZoetra",
// MANAGER_REFUSES_ZOETRA2 makes the object refuse IID_Zoetra2, and
// MANAGER_PINNED exports a "CanUnloadDLLNow" that answers false.
#include <atomic>
#include <cstring>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int> g_liveManagers{0};

class FakeManager : public ComObject<IZoetra2> {
 public:
  FakeManager() {
#ifndef MANAGER_REFUSES_ZOETRA2
    AnswerInterface(IID_Zoetra2, static_cast<IZoetra2*>(this));
#endif
    AnswerInterface(IID_IUnknown, static_cast<IUnknown*>(this));
    ++g_liveManagers;
  }
  ~FakeManager() override { --g_liveManagers; }

  IVideoEffect* CreateEffect(const char*, unsigned int) override { return nullptr; }
  IFrameProcessor* GetFrameProcessor() override { return nullptr; }
  IPresetStore* GetPresetStore(const char*, unsigned int) override { return nullptr; }
  IResourceManagerGL* GetResourceManagerGL() override { return reinterpret_cast<IResourceManagerGL*>(&m_marker); }
  bool SetHostInformation(const HostInfoEx*) override { return true; }
  bool ShowHelp(IVideoHost*, IVideoEffect*, int, int) override { return false; }
  bool ShowInfo(IVideoHost*, IVideoEffect*, int, int) override { return false; }
  bool GetEffectSetting(const char*, unsigned int, const char* key, char* value, int size) override {
    if (std::strcmp(key, "Location") != 0 || size < 1) return false;
    std::strncpy(value, MANAGER_LOCATION, static_cast<size_t>(size) - 1);
    value[size - 1] = '\0';
    return true;
  }

 private:
  int m_marker = 0;  // stands for the resource manager; only its address is used
};

}  // namespace

#ifndef MANAGER_NO_ENTRY
EXPORT IUnknown* GetZoetra() { return static_cast<IZoetra2*>(new FakeManager); }
#endif

#ifdef MANAGER_PINNED
EXPORT bool CanUnloadDLLNow() { return false; }
#endif

// How many manager objects are alive (tests look at it through the loader).
EXPORT int LiveManagers() { return g_liveManagers.load(); }
