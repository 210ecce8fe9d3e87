#include "Common/Posix/LibLinkPosix.h"

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <unistd.h>

#include <string>

#include "Platform/Bundle.h"
#include "Platform/InstallPaths.h"

namespace {

const char kManagerBundleName[] = "Zoetra.bundle";

QXString JoinPath(const QXString& dir, const char* name) {
  if (dir.EndsWith(QXString("/"))) return dir + name;
  return dir + "/" + name;
}

// The file path of the module that contains this code: the shared object it
// is linked into, or the program itself.
QXString CurrentModulePath() {
  Dl_info info{};
  link_map* module = nullptr;
  if (dladdr1(reinterpret_cast<void*>(&CurrentModulePath), &info, reinterpret_cast<void**>(&module),
              RTLD_DL_LINKMAP) == 0 ||
      module == nullptr) {
    return QXString();
  }
  std::string path;
  if (module->l_name != nullptr && module->l_name[0] != '\0') {
    path = module->l_name;
  } else {
    // The main program has no name in the loader's list.
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return QXString();
    path.assign(buffer, static_cast<size_t>(length));
  }
  if (path.empty()) return QXString();
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return QXString();
    path = std::string(cwd) + "/" + path;
  }
  return QXString(path.c_str());
}

}  // namespace

namespace PathHelper {

QXString RemoveLastComponents(const QXString& path, int count) {
  std::string text(path.ConstData(), path.Size());
  for (int i = 0; i < count; ++i) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    size_t slash = text.rfind('/');
    if (text == "/" || slash == std::string::npos) return QXString();
    text.erase(slash == 0 ? 1 : slash);
  }
  return QXString(text.c_str());
}

QXString CreateURLWithCurrentBundle() {
  QXString module = CurrentModulePath();
  return module.IsEmpty() ? QXString() : RemoveLastComponents(module, 3);
}

QXString CreateURLWithCurrentBundlePath() {
  QXString bundle = CreateURLWithCurrentBundle();
  return bundle.IsEmpty() ? QXString() : RemoveLastComponents(bundle, 1);
}

}  // namespace PathHelper

CLibLink::CLibLink() = default;

CLibLink::~CLibLink() {
  Free();
  // A bundle that refused unloading stays mapped for the rest of the process.
  if (m_bundle) m_bundle->KeepLoaded();
}

bool CLibLink::Load() {
  if (m_pManager) return true;
  QXString beside = PathHelper::CreateURLWithCurrentBundlePath();
  if (beside.IsSet() && Load(JoinPath(beside, kManagerBundleName))) return true;
  return Load(JoinPath(QXString(Platform::SharedFolder().c_str()), kManagerBundleName));
}

bool CLibLink::Load(const QXString& path) {
  if (path.IsEmpty()) return false;
  if (m_pManager) Free();

  std::unique_ptr<Platform::Bundle> bundle = Platform::Bundle::Open(path.ConstData());
  if (!bundle) return false;

  IZoetra2* manager = nullptr;
  if (auto getZoetra = bundle->GetFunction<GetZoetraFunc>(kGetZoetraEntryPoint)) {
    if (IUnknown* object = getZoetra()) {
      void* face = nullptr;
      if (object->QueryInterface(IID_Zoetra2, &face) == S_OK) manager = static_cast<IZoetra2*>(face);
      object->Release();
    }
  }
  if (manager == nullptr) {
    Platform::ReleaseBundle(std::move(bundle));
    return false;
  }

  Platform::ReleaseBundle(std::move(m_bundle));
  m_bundle = std::move(bundle);
  m_pManager = manager;
  return true;
}

IResourceManagerGL* CLibLink::GetResourceManagerGL() {
  if (!Load()) return nullptr;
  return m_pManager->GetResourceManagerGL();
}

void CLibLink::Free() {
  if (m_pManager) {
    m_pManager->Release();
    m_pManager = nullptr;
  }
  if (m_bundle && m_bundle->CanUnloadNow()) m_bundle.reset();
}
