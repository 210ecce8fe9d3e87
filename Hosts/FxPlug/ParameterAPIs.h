// The host's parameter services over one instance's ParameterStore:
// creation (only while the plug-in adds its parameters), retrieval and
// setting. Refused calls answer NO and are entered in the journal. Writes
// that change a value are remembered as change notices to deliver when the
// host notifies the plug-in of its own changes.
//
// Borrows the store and the journal, which outlive it.
#pragma once

#include <map>
#include <vector>

#include "HostSDK/FxPlug/FxParameterCreationAPI.h"
#include "HostSDK/FxPlug/FxParameterRetrievalAPI.h"
#include "HostSDK/FxPlug/FxParameterSettingAPI.h"
#include "Hosts/FxPlug/HostJournal.h"
#include "Hosts/FxPlug/HostPicture.h"
#include "Hosts/FxPlug/ParameterStore.h"

namespace FxEmulation {

class ParameterAPIs final : public FxParameterCreationAPI, public FxParameterRetrievalAPI, public FxParameterSettingAPI {
 public:
  ParameterAPIs(ParameterStore* store, HostJournal* journal, bool notifiesPlugInChanges)
      : m_store(store), m_journal(journal), m_notifies(notifiesPlugInChanges) {}

  // Creation is allowed only inside addParameters.
  void AllowCreation(bool allow) { m_creationAllowed = allow; }
  // The parameters the plug-in changed since the last call, each once, in
  // the order of their first change (empty in hosts that do not notify).
  std::vector<FxParameterId> TakeChangeNotices();
  // The user drops a picture on an image parameter (none empties the well);
  // bitmaps and textures of it are handed out in the editor's layout (rows
  // in `layout`); textures in the GL context current then.
  bool SetImage(FxParameterId id, std::optional<HostPicture> picture, ImageLayout layout);
  // A write made by the user (not the plug-in): checked the same way, never noticed.
  bool SetByUser(FxParameterId id, ParamKind kind, const ParamValue& value, double time, std::string* why);

  // ---- FxParameterCreationAPI ----
  bool addPointParameterWithName(const std::string& name, FxParameterId parmId, double defaultX, double defaultY,
                                 unsigned int parmFlags) override;
  bool addPopupMenuWithName(const std::string& name, FxParameterId parmId, int defaultValue,
                            const std::vector<std::string>& menuEntries, unsigned int parmFlags) override;
  bool addFloatSliderWithName(const std::string& name, FxParameterId parmId, double defaultValue, double parameterMin,
                              double parameterMax, double sliderMin, double sliderMax, double delta,
                              unsigned int parmFlags) override;
  bool addAngleSliderWithName(const std::string& name, FxParameterId parmId, double defaultValue, double parameterMin,
                              double parameterMax, unsigned int parmFlags) override;
  bool addColorParameterWithName(const std::string& name, FxParameterId parmId, double defaultRed, double defaultGreen,
                                 double defaultBlue, unsigned int parmFlags) override;
  bool addToggleButtonWithName(const std::string& name, FxParameterId parmId, bool defaultValue,
                               unsigned int parmFlags) override;
  bool addIntSliderWithName(const std::string& name, FxParameterId parmId, int defaultValue, int parameterMin,
                            int parameterMax, int sliderMin, int sliderMax, int delta, unsigned int parmFlags) override;
  bool addCustomParameterWithName(const std::string& name, FxParameterId parmId,
                                  const FxCustomParameterValue& defaultValue, unsigned int parmFlags) override;
  bool addImageReferenceWithName(const std::string& name, FxParameterId parmId, unsigned int parmFlags) override;
  bool startParameterSubGroup(const std::string& name, FxParameterId parmId, unsigned int parmFlags) override;
  bool endParameterSubGroup() override;

  // ---- FxParameterRetrievalAPI ----
  bool getXValue(double* x, double* y, FxParameterId parmId, double time) override;
  bool getIntValue(int* value, FxParameterId parmId, double time) override;
  bool getFloatValue(double* value, FxParameterId parmId, double time) override;
  bool getRedValue(double* red, double* green, double* blue, FxParameterId parmId, double time) override;
  bool getBoolValue(bool* value, FxParameterId parmId, double time) override;
  bool getCustomParameterValue(FxCustomParameterValue* value, FxParameterId parmId) override;
  bool getBitmap(std::shared_ptr<FxBitmap>* bitmap, double* layerOffsetX, double* layerOffsetY,
                 const FxRenderInfo& requestInfo, FxParameterId parmId, double time) override;
  bool getTexture(std::shared_ptr<FxTexture>* texture, double* layerOffsetX, double* layerOffsetY,
                  const FxRenderInfo& requestInfo, FxParameterId parmId, double time) override;

  // ---- FxParameterSettingAPI ----
  bool setXValue(double x, double y, FxParameterId parmId, double time) override;
  bool setIntValue(int value, FxParameterId parmId, double time) override;
  bool setFloatValue(double value, FxParameterId parmId, double time) override;
  bool setRedValue(double red, double green, double blue, FxParameterId parmId, double time) override;
  bool setBoolValue(bool value, FxParameterId parmId, double time) override;
  bool setCustomParameterValue(const FxCustomParameterValue& value, FxParameterId parmId) override;

 private:
  bool Add(HostParam param);
  std::optional<ParamValue> Read(FxParameterId id, double time, std::initializer_list<ParamKind> kinds);
  bool Write(FxParameterId id, std::initializer_list<ParamKind> kinds, const ParamValue& value, double time);
  void Notice(FxParameterId id);
  // The picture of image parameter `parmId` made into a `Made` (a HostBitmap or HostTexture).
  template <class Image, class Made>
  bool MakeImage(std::shared_ptr<Image>* image, double* layerOffsetX, double* layerOffsetY, FxParameterId parmId);

  ParameterStore* m_store;
  HostJournal* m_journal;
  const bool m_notifies;
  bool m_creationAllowed = false;
  std::vector<FxParameterId> m_notices;
  std::map<FxParameterId, HostPicture> m_images;
  ImageLayout m_imageLayout;
};

// One value as text: "(0.5, 0.25)", "2", "0.75", "(1, 0.5, 0)", "YES".
std::string ValueText(ParamKind kind, const ParamValue& value);
std::string CustomText(const FxCustomParameterValue& value);

}  // namespace FxEmulation
