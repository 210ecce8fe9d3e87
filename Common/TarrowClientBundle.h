// Common::TarrowClientBundle: loads the out-of-process client bundle
// (TarrowClient.bundle) and holds the effects creator it hands out.
#pragma once

#include "Common/BaseBundle.h"
#include "Contract/ZoetraInterfaces.h"

namespace Common {

// Owns one reference to the creator while loaded. The creator is released
// before the bundle that implements it.
class TarrowClientBundle : public BaseBundle {
 public:
  TarrowClientBundle() = default;
  ~TarrowClientBundle() override;

  // "$CORVANE_ROOT/Library/Application Support/Corvane/Common".
  static QXString getCorvaneCommonInstallPath();
  // "TarrowClient.bundle".
  static QXString getBundleName();

  using BaseBundle::load;
  // Loads the client bundle from the shared folder for `manager`.
  bool load(IZoetra* manager);
  // Loads the bundle at `path` and asks its "GetOutOfProcessEffectsCreator"
  // for a creator, passing `manager`. True only when a creator was obtained;
  // on any failure nothing stays loaded.
  bool load(const QXString& path, IZoetra* manager);
  void unload() override;

  // The held creator (no reference added), or null.
  IOutOfProcessEffectsCreator* getEffectsCreator() const { return m_creator; }

 private:
  void releaseCreator();

  IOutOfProcessEffectsCreator* m_creator = nullptr;
};

}  // namespace Common
