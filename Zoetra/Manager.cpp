#include "Zoetra/Manager.h"

#include <cstdio>

#include "Common/TarrowClientBundle.h"
#include "Platform/PreferenceFolders.h"
#include "Zoetra/EffectSettings.h"
#include "Zoetra/FrameProcessor.h"
#include "Zoetra/GL/ResourceManager.h"
#include "Zoetra/ModuleObjects.h"
#include "Zoetra/PresetStore.h"

namespace Zoetra {
namespace {

// Effects whose origin is remembered for ShowInfo; the record is started
// afresh beyond this (an effect's address may be reused once it is gone).
constexpr size_t kMaxRememberedEffects = 4096;

std::mutex g_coreMutex;
std::weak_ptr<ManagerCore> g_core;

void WriteToStandardError(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

// ---- CZoetra ----

CZoetra::CZoetra(ManagerCore* core, std::shared_ptr<ManagerCore> owner) : m_core(core), m_owner(std::move(owner)) {
  IZoetra2* self = this;
  AnswerInterface(IID_IUnknown, self);
  AnswerInterface(IID_Zoetra, self);
  AnswerInterface(IID_Zoetra2, self);
  AnswerInterface(IID_ZoetraLibraryReport, static_cast<IZoetraLibraryReport*>(this));
}

IZoetra2* CZoetra::Create(std::shared_ptr<ManagerCore> core) {
  ManagerCore* raw = core.get();
  return raw == nullptr ? nullptr : new CZoetra(raw, std::move(core));
}

IVideoEffect* CZoetra::CreateEffect(const char* family, unsigned int effectId) {
  return m_core->CreateEffect(family, effectId);
}

IFrameProcessor* CZoetra::GetFrameProcessor() { return m_core->GetFrameProcessor(); }

IPresetStore* CZoetra::GetPresetStore(const char* family, unsigned int effectId) {
  return m_core->GetPresetStore(family, effectId);
}

IResourceManagerGL* CZoetra::GetResourceManagerGL() { return m_core->GetResourceManagerGL(); }

bool CZoetra::SetHostInformation(const HostInfoEx* info) { return m_core->SetHostInformation(info); }

bool CZoetra::ShowHelp(IVideoHost* host, IVideoEffect* effect, int, int) { return m_core->ShowHelp(host, effect); }

bool CZoetra::ShowInfo(IVideoHost* host, IVideoEffect* effect, int, int) { return m_core->ShowInfo(host, effect); }

bool CZoetra::GetEffectSetting(const char* family, unsigned int effectId, const char* key, char* value, int size) {
  return CopyEffectSetting(family, effectId, key, value, size);
}

const char* CZoetra::GetLibraryReport() { return m_core->LibraryReport(); }

// ---- ManagerCore ----

ManagerCore::ManagerCore(std::string libraryFolder) : m_libraries(std::move(libraryFolder)) {}

ManagerCore::~ManagerCore() {
  // The client's creator may still call the object it was given until its
  // bundle is unloaded, so that object goes last.
  m_client.reset();
  if (m_clientFace != nullptr) m_clientFace->Release();
  m_resourceManager.Reset();
}

IOutOfProcessEffectsCreator* ManagerCore::ClientCreatorLocked() {
  if (m_client && m_client->getEffectsCreator() != nullptr) return m_client->getEffectsCreator();
  if (m_clientFace == nullptr) m_clientFace = new CZoetra(this, nullptr);
  auto client = std::make_unique<Common::TarrowClientBundle>();
  if (!client->load(static_cast<IZoetra*>(m_clientFace))) return nullptr;
  m_client = std::move(client);
  IOutOfProcessEffectsCreator* creator = m_client->getEffectsCreator();
  if (m_hasHostInfo) {
    // The creator hears every host description, also those sent before it existed.
    HostInfoEx info{};
    info.size = kHostInfoExSize;
    m_hostInfo.GetHostInfoEx(&info);
    creator->SetHostInformation(&info);
  }
  return creator;
}

IVideoEffect* ManagerCore::CreateEffect(const char* family, unsigned int effectId) {
  if (family == nullptr) return nullptr;
  const std::string name = family;
  IVideoEffect* effect = nullptr;
  if (IsOutOfProcessFamily(name)) {
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    IOutOfProcessEffectsCreator* creator = ClientCreatorLocked();
    if (creator == nullptr) return nullptr;
    effect = creator->CreateEffect(BaseFamily(name).c_str(), effectId);
  } else {
    effect = m_libraries.CreateEffect(family, effectId);
  }
  if (effect != nullptr) RememberOrigin(effect, BaseFamily(name), effectId);
  return effect;
}

IFrameProcessor* ManagerCore::GetFrameProcessor() { return CFrameProcessor::Create(); }

IPresetStore* ManagerCore::GetPresetStore(const char* family, unsigned int effectId) {
  if (family == nullptr || family[0] == '\0') return nullptr;
  // Presets live in the user's preferences folder; without one none can be stored.
  if (Platform::UserPreferencesFolder().empty()) return nullptr;
  return CPresetStore::Create(BaseFamily(family), effectId);
}

IResourceManagerGL* ManagerCore::GetResourceManagerGL() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!m_resourceManager) m_resourceManager.Reset(new ZoetraGL::ResourceManager());
  return m_resourceManager.Get();
}

bool ManagerCore::SetHostInformation(const HostInfoEx* info) {
  if (info == nullptr || info->size < kHostInfoExSize) return false;
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (!m_hostInfo.SetHostInfoEx(info)) return false;
  m_hasHostInfo = true;
  if (m_client && m_client->getEffectsCreator() != nullptr) {
    // The creator's answer only tells whether out-of-process rendering is
    // possible; the manager has taken the description either way.
    m_client->getEffectsCreator()->SetHostInformation(info);
  }
  return true;
}

void ManagerCore::RememberOrigin(IVideoEffect* effect, const std::string& family, unsigned int effectId) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_origins.size() >= kMaxRememberedEffects) m_origins.clear();
  m_origins[effect] = {family, effectId};
}

EffectOrigin ManagerCore::OriginOf(IVideoEffect* effect) {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  auto it = m_origins.find(effect);
  if (it == m_origins.end()) return EffectOrigin{};
  return EffectOrigin{it->second.first, it->second.second};
}

bool ManagerCore::ShowHelp(IVideoHost* host, IVideoEffect* effect) {
  if (effect == nullptr) return false;
  WriteToStandardError(EffectHelp(effect, OriginOf(effect), host));
  return true;
}

bool ManagerCore::ShowInfo(IVideoHost* host, IVideoEffect* effect) {
  WriteToStandardError(effect == nullptr ? std::string(LibraryReport())
                                         : EffectInformation(effect, OriginOf(effect)));
  return true;
}

const char* ManagerCore::LibraryReport() {
  std::lock_guard<std::recursive_mutex> lock(m_mutex);
  if (m_libraryReport.empty()) m_libraryReport = Zoetra::LibraryReport(m_libraries.Folder(), m_libraries.Bundles());
  return m_libraryReport.c_str();
}

// ---- module ----

std::shared_ptr<ManagerCore> AcquireCore(const std::string& libraryFolder) {
  std::lock_guard<std::mutex> lock(g_coreMutex);
  std::shared_ptr<ManagerCore> core = g_core.lock();
  if (!core) {
    core = std::make_shared<ManagerCore>(libraryFolder);
    g_core = core;
  }
  return core;
}

bool ModuleCanUnload() {
  std::lock_guard<std::mutex> lock(g_coreMutex);
  return g_core.expired() && g_liveObjects.load(std::memory_order_acquire) == 0;
}

}  // namespace Zoetra
