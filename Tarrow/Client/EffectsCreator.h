// TWC::EffectsCreator: the out-of-process effects creator that the client
// bundle hands the plug-in manager. It makes proxy effects that render in
// Tarrow servers.
#pragma once

#include <memory>

#include "Common/ComSupport.h"
#include "Common/QXString.h"
#include "Contract/ZoetraInterfaces.h"

namespace TWC {

class TarrowClient;

// Owns the client (and through it the server pool, shared with every proxy).
// Without a plug-in manager or without the server application the creator
// has no client: it creates no effects and refuses host descriptions.
class EffectsCreator final : public ComObject<IOutOfProcessEffectsCreator> {
 public:
  // The server application in the shared folder: ".../Corvane/Common/Tarrow.app".
  static QXString ServerApplicationPath();

  // `manager` is the plug-in manager that effects are created through (not
  // owned; it outlives the creator). `appPath` is the server application.
  EffectsCreator(IZoetra* manager, const QXString& appPath);

  // A proxy of the in-process effect of `family` (a trailing " [OOP]" is
  // dropped) and `effectId`, one reference for the caller; null without a
  // client or when the manager has no such effect.
  IVideoEffect* CreateEffect(const char* family, unsigned int effectId) override;
  bool SetHostInformation(const HostInfoEx* info) override;

  TarrowClient* Client() const { return m_client.get(); }

 private:
  ~EffectsCreator() override;

  IZoetra* m_manager;
  std::unique_ptr<TarrowClient> m_client;
};

}  // namespace TWC
