#include "Tarrow/Client/EffectsCreator.h"

#include <string>

#include "Common/Posix/FileLibrary.h"
#include "Common/Posix/PathLibrary.h"
#include "Common/TarrowClientBundle.h"
#include "Tarrow/Client/TarrowClient.h"
#include "Tarrow/Client/VideoEffectInstance.h"

namespace TWC {

namespace {

constexpr char kOutOfProcessSuffix[] = " [OOP]";

// The in-process family behind a family name. Asking the manager for an
// out-of-process family here would make it come back to this creator.
std::string InProcessFamily(const char* family) {
  std::string name = family ? family : "";
  const std::string suffix = kOutOfProcessSuffix;
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
    name.erase(name.size() - suffix.size());
  }
  return name;
}

}  // namespace

QXString EffectsCreator::ServerApplicationPath() {
  return PathLibrary::GetDirectoryWithFile(Common::TarrowClientBundle::getCorvaneCommonInstallPath(),
                                           QXString("Tarrow.app"), QXString("/"));
}

EffectsCreator::EffectsCreator(IZoetra* manager, const QXString& appPath) : m_manager(manager) {
  AnswerInterface(IID_IUnknown, static_cast<IOutOfProcessEffectsCreator*>(this));
  AnswerInterface(IID_OutOfProcessEffectsCreator, static_cast<IOutOfProcessEffectsCreator*>(this));
  if (m_manager && (FileLibrary::IsFileExists(appPath, false) || FileLibrary::IsFileExists(appPath, true))) {
    m_client = std::make_unique<TarrowClient>(appPath);
  }
}

EffectsCreator::~EffectsCreator() = default;

IVideoEffect* EffectsCreator::CreateEffect(const char* family, unsigned int effectId) {
  if (!m_client) return nullptr;
  const std::string inProcessFamily = InProcessFamily(family);
  ComSmartPtr<IVideoEffect> effect(m_manager->CreateEffect(inProcessFamily.c_str(), effectId));
  if (!effect) return nullptr;
  ComSmartPtr<IFrameProcessor> processor(m_manager->GetFrameProcessor());
  return m_client->CreateEffect(inProcessFamily.c_str(), effectId, effect.Get(), processor.Get());
}

bool EffectsCreator::SetHostInformation(const HostInfoEx* info) {
  return m_client ? m_client->SetHostInformation(info) : false;
}

}  // namespace TWC
