#include "Common/TarrowClientBundle.h"

#include "Platform/InstallPaths.h"

namespace Common {

TarrowClientBundle::~TarrowClientBundle() { TarrowClientBundle::unload(); }

QXString TarrowClientBundle::getCorvaneCommonInstallPath() {
  return QXString(Platform::SharedFolder().c_str());
}

QXString TarrowClientBundle::getBundleName() { return QXString("TarrowClient.bundle"); }

bool TarrowClientBundle::load(IZoetra* manager) {
  return load(getCorvaneCommonInstallPath() + "/" + getBundleName(), manager);
}

bool TarrowClientBundle::load(const QXString& path, IZoetra* manager) {
  unload();
  if (BaseBundle::load(path)) {
    auto create = reinterpret_cast<GetOutOfProcessEffectsCreatorFunc>(
        getProcAddress(kGetOutOfProcessEffectsCreatorEntryPoint));
    if (create) m_creator = create(manager);
    if (m_creator) return true;
  }
  unload();
  return false;
}

void TarrowClientBundle::unload() {
  releaseCreator();
  BaseBundle::unload();
}

void TarrowClientBundle::releaseCreator() {
  if (m_creator) {
    m_creator->Release();
    m_creator = nullptr;
  }
}

}  // namespace Common
