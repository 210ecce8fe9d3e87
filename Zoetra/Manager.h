// The plug-in manager: ManagerCore holds the state of this module's manager
// (effect libraries, out-of-process client, host description, GL resource
// manager); CZoetra is the IZoetra / IZoetra2 object handed to callers.
//
// Every object answered by "GetZoetra" is a new CZoetra sharing the one core
// of the module, so that all callers in a process see the same libraries and
// resources. The core lives while some CZoetra does and is made again on the
// next request after the last one is gone. The client bundle is handed a
// CZoetra of the core's own, which lives exactly as long as the core.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "Common/ComSupport.h"
#include "Common/HostInfoEx.h"
#include "Contract/ZoetraInterfaces.h"
#include "Zoetra/EffectLibraries.h"
#include "Zoetra/EffectReport.h"

namespace Common {
class TarrowClientBundle;
}
namespace ZoetraGL {
class ResourceManager;
}

namespace Zoetra {

class ManagerCore;

class CZoetra final : public ComObject<IZoetra2, IZoetraLibraryReport> {
 public:
  // A new manager object on `core` (one reference for the caller).
  static IZoetra2* Create(std::shared_ptr<ManagerCore> core);

  IVideoEffect* CreateEffect(const char* family, unsigned int effectId) override;
  IFrameProcessor* GetFrameProcessor() override;
  IPresetStore* GetPresetStore(const char* family, unsigned int effectId) override;
  IResourceManagerGL* GetResourceManagerGL() override;
  bool SetHostInformation(const HostInfoEx* info) override;
  bool ShowHelp(IVideoHost* host, IVideoEffect* effect, int reserved1, int reserved2) override;
  bool ShowInfo(IVideoHost* host, IVideoEffect* effect, int reserved1, int reserved2) override;
  bool GetEffectSetting(const char* family, unsigned int effectId, const char* key, char* value,
                        int size) override;
  const char* GetLibraryReport() override;

 private:
  friend class ManagerCore;
  // `owner` keeps the core alive; the core's own object passes none.
  CZoetra(ManagerCore* core, std::shared_ptr<ManagerCore> owner);
  ~CZoetra() override = default;

  ManagerCore* const m_core;
  const std::shared_ptr<ManagerCore> m_owner;
};

class ManagerCore {
 public:
  // Effect libraries are looked for in `libraryFolder`.
  explicit ManagerCore(std::string libraryFolder);
  ManagerCore(const ManagerCore&) = delete;
  ManagerCore& operator=(const ManagerCore&) = delete;
  ~ManagerCore();

  IVideoEffect* CreateEffect(const char* family, unsigned int effectId);
  IFrameProcessor* GetFrameProcessor();
  IPresetStore* GetPresetStore(const char* family, unsigned int effectId);
  IResourceManagerGL* GetResourceManagerGL();
  bool SetHostInformation(const HostInfoEx* info);
  bool ShowHelp(IVideoHost* host, IVideoEffect* effect);
  // The effect's information, or with a null effect the library report.
  bool ShowInfo(IVideoHost* host, IVideoEffect* effect);
  // The library report, made once (the folder is searched only once); valid
  // while the core lives.
  const char* LibraryReport();

 private:
  // The out-of-process creator, loading the client bundle when needed (with
  // the core's lock held); null when there is no client bundle.
  IOutOfProcessEffectsCreator* ClientCreatorLocked();
  void RememberOrigin(IVideoEffect* effect, const std::string& family, unsigned int effectId);
  EffectOrigin OriginOf(IVideoEffect* effect);

  EffectLibraries m_libraries;  // destroyed last: effects of the others may come from it

  std::recursive_mutex m_mutex;  // guards the members below; the client calls back in
  ComSmartPtr<ZoetraGL::ResourceManager> m_resourceManager;
  CHostInfoEx m_hostInfo;
  bool m_hasHostInfo = false;
  CZoetra* m_clientFace = nullptr;  // the object the client bundle was given, owned
  std::unique_ptr<Common::TarrowClientBundle> m_client;
  std::map<IVideoEffect*, std::pair<std::string, unsigned int>> m_origins;  // effects made here
  std::string m_libraryReport;  // empty until first asked for; never changed after
};

// The module's core for libraries in `libraryFolder`, made when none is alive.
std::shared_ptr<ManagerCore> AcquireCore(const std::string& libraryFolder);

// Whether nothing of this module is in use any more: no manager object, frame
// processor or preset store alive.
bool ModuleCanUnload();

}  // namespace Zoetra
