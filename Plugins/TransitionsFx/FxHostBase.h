// CFxTransitionsHostBase: the base of every FxPlug class that TransitionsFx
// shows to Final Cut Pro, Final Cut Express and Motion. One instance stands
// for one effect of the effect library inside one host document; the effect
// is named by the family and id a subclass answers.
//
// The instance never keeps an effect: each operation asks the plug-in
// manager for a fresh one and releases it before returning. It owns its
// link to the plug-in manager and one reference to each custom view it made;
// the API manager is the host's (not owned). Deferred work (unchecking a
// toggle, clearing the preset selection, applying a chosen preset) goes to
// the host's run loop and reaches the instance by pointer, so the host
// drains or drops its run loop before deleting an instance.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Common/ComSupport.h"
#include "Contract/ZoetraInterfaces.h"
#include "HostSDK/FxPlug/FxAPIManager.h"
#include "HostSDK/FxPlug/FxParameterCreationAPI.h"
#include "HostSDK/FxPlug/FxPlugProtocols.h"
#include "HostSDK/FxPlug/FxViews.h"

class CLibLink;
class CFxVideoHostGL;

// Ids of the parameters every instance registers besides the effect's own
// (effect parameter i is kFxFirstEffectParamId + i).
enum : FxParameterId {
  kFxFirstEffectParamId = 1000,
  kFxOptionsParamId = 5001,
  kFxPresetViewParamId = 5002,
  kFxInfoParamId = 5003,
  kFxHelpParamId = 5004,
  kFxPresetPopupParamId = 5006,
  kFxPresetCountParamId = 5007,
  kFxTransitionToParamId = 5008,
};
// The tag of the "None" item of the preset list view.
inline constexpr int kFxNonePresetTag = 2001;

// The id of the "Transition to" image parameter.
extern const FxParameterId g_nTransParamIdForFCPX;

struct Float32Point {
  float x;
  float y;
};

class CFxTransitionsHostBase : public FxBaseEffect, public FxCustomParameterViewHost {
 public:
  CFxTransitionsHostBase();
  ~CFxTransitionsHostBase() override;  // dealloc
  CFxTransitionsHostBase(const CFxTransitionsHostBase&) = delete;
  CFxTransitionsHostBase& operator=(const CFxTransitionsHostBase&) = delete;

  // False, after one line on standard output, when the plug-in manager
  // cannot be loaded; the caller then deletes the instance.
  virtual bool init();
  // The designated initialiser: init, then the host's capabilities.
  bool initWithAPIManager(FxAPIManager* apiManager);

  // ---- what a subclass says of its effect ----
  virtual int getEffectId() { return -1; }
  virtual const char* getLibName() { return nullptr; }
  virtual const char* getFamilyName() { return nullptr; }
  virtual const char* getEffectClassName() { return nullptr; }

  // ---- FxBaseEffect, FxCustomParameterViewHost ----
  FxPropertiesDictionary properties() override;
  bool variesOverTime() override { return m_bVariesOverTime; }
  bool needsRandomFrameAccess() override { return m_bUsesFrameAccess; }
  bool addParameters() override;
  bool parameterChanged(FxParameterId parmId) override;
  FxCustomParameterViewHost* asCustomParameterViewHost() override { return this; }
  std::shared_ptr<NSView> createViewForParm(FxParameterId parmId) override;

  // ---- host and effect ----
  HostInfo getHostInfo();
  bool checkHostCaps();
  void checkEffectCaps();
  bool enablePresets() const { return m_bUsePresets; }
  void enablePictureControl() { m_bFakeTransition = true; }
  unsigned int getUniqueEffectId() const { return m_dwUniqID; }
  bool isForceCPU();

  // ---- parameters ----
  void addCommonParams();
  bool addParameterWithId(int index, const EffectParamSetup* setup, const EffectParam* defaultValue);
  std::vector<std::string> getMenuItemsFromParamSetup(const EffectParamSetup* setup);
  bool paramChecked(FxParameterId parmId);
  void uncheckParam(FxParameterId parmId);
  bool setIntParam(FxParameterId parmId, int value, double time);

  // ---- views, Info and Help ----
  std::shared_ptr<NSView> createOptionsStripView();
  std::shared_ptr<NSView> createPresetListView();
  void onInfoButton();
  void onHelpButton();

  // ---- presets ----
  std::vector<std::string> getPresetListNames();
  std::vector<std::string> getFCPXPresetListNames();
  void activatePreset(int index);
  void onPresetSave();
  void onPresetLoad();
  void onPresetList(NSPopUpButton* sender);
  void clearPresetSelection();
  void clearPresetSelectionFCPX();

  // ---- frames of a render ----
  // The methods a host may also send are virtual, as the messages of the
  // editors' runtime are dispatched dynamically: they reach the bundle's code
  // from outside it.
  virtual short getField(const FxRenderInfo& renderInfo);
  Float32Point getImageScalingFrom(const FxImage* image, const FxRenderInfo& renderInfo);
  virtual RenderInfo getRenderInfoFromFx(const FxRenderInfo& renderInfo, const FxImage* output);
  RenderInfo getRenderInfoFromFx(const FxRenderInfo& renderInfo, const FxImage* output, float timeFraction);
  FrameParams getFrameParamsFromBitmap(const FxBitmap& bitmap, const FxRenderInfo& renderInfo);
  bool prepareInput(FrameParams* frame, const FxBitmap* bitmap, IFrameProcessor* processor, IVideoEffect* effect);
  bool prepareOutput(FrameParams* frame, const FxBitmap* bitmap, IFrameProcessor* processor, IVideoEffect* effect);
  bool finalizeOutput(FrameParams* frame, const FxBitmap* bitmap, IFrameProcessor* processor, IVideoEffect* effect);
  bool cleanAlpha(FrameParams* frame, IFrameProcessor* processor, IVideoEffect* effect);
  void fixAlphaPremultiplyForOutput(IFrameProcessor3* processor, FrameParams* frame, uint32_t caps, bool premul);
  bool canRenderHardware(const FxRenderInfo& renderInfo);
  // Textures of the host's GL context (current during a render): the next of
  // the instance's two temporary output textures, sized and typed for
  // `output`; drawing `texture` over the output; drawing a host texture into
  // the current render target.
  virtual unsigned int getTempTexture(const FxTexture& output);
  void drawTexture(unsigned int texture, const FxTexture& output);
  void drawTextureRect(const FxTexture& texture);
  bool canRenderSoftware(const FxRenderInfo& renderInfo) { return !canRenderHardware(renderInfo); }
  // Debug dumps: `frame` as a BMP file named `name` and the index (four
  // digits) in the dump folder under the user's cache folder; 8-bit frames
  // byte for byte, float A, R, G, B frames narrowed to bytes in reverse order.
  // NO when the frame cannot be described or the file cannot be written.
  bool WriteBmpBGRA8(const char* name, const FrameParams* frame, int index);
  bool WriteBmpARGB32(const char* name, const FrameParams* frame, int index);

  // ---- what the host detection found ----
  const char* hostName() const { return m_szHostName; }
  bool isFlipped() const { return m_bFlipped; }
  bool hostIsFcp7() const { return m_bHostIsFcp7; }
  bool usesGroups() const { return m_bUseGroups; }
  bool usesARGB() const { return m_bUseARGB; }
  bool downscalesFields() const { return m_bDownscaleFields; }
  bool usesAbsoluteTime() const { return m_bUseAbsoluteTime; }
  bool hasFrameAccess() const { return m_bHasFrameAccess; }

 protected:
  // A fresh effect of this class's family and id (the link loaded first), or empty.
  ComSmartPtr<IVideoEffect> CreateEffect();
  // The plug-in manager, loading it first; null when it cannot be loaded.
  IZoetra2* Manager();
  // Runs `work` on the next turn of the host's run loop.
  void PerformAfterDelayZero(std::function<void()> work);
  // Shows the effect's Info or Help through the plug-in manager.
  void ShowThroughManager(bool info);
  bool ParamsUseCustomViews() const { return m_bHostIsFcp7; }
  // The FxFilter work of the filter classes: the output is the input's size;
  // a render runs on the CPU for bitmaps. A transition takes its second
  // picture from "Transition to" and is not centred.
  bool FilterOutputSize(unsigned int* width, unsigned int* height, const FxImage* input);
  bool FilterFrameSetup(const FxRenderInfo& renderInfo, bool* hardware, bool* software);
  bool FilterRender(FxImage* output, const FxImage* input, const FxRenderInfo& renderInfo, bool transition);
  bool renderOutputUsingCPU(FxBitmap* output, const FxBitmap& input, const FxRenderInfo& renderInfo, bool transition);
  bool renderOutputUsingGL(FxTexture* output, const FxTexture& input, const FxRenderInfo& renderInfo, bool transition);
  // Whether the effect renders on the GPU (asked once per instance).
  bool ProbeGPU(const FxRenderInfo& renderInfo);
  void DeleteTempTextures();
  // Dumps a frame of a CPU render (`stage` names it) when the environment asks for dumps.
  void DumpFrameIfAsked(const char* stage, const FrameParams& frame, int index);
  // Steps of the GL path, inside the session of `host`.
  bool RenderTextures(CFxVideoHostGL* host, IVideoGPUEffect* gpu, const FxTexture& input, const FxTexture* second,
                      unsigned int temp, const FxTexture& output, RenderInfo* info, const FxRenderInfo& renderInfo,
                      bool transition);
  bool FillFromHost(CFxVideoHostGL* host, TextureParams* tex, const FxTexture& from, int width, int height,
                    PixelFormat format);
  bool ClearedTexture(CFxVideoHostGL* host, TextureParams* tex, int width, int height, PixelFormat format);
  bool RenderOnHost(CFxVideoHostGL* host, IVideoGPUEffect* gpu, TextureParams* in, TextureParams* in2,
                    TextureParams* out, RenderInfo* info, int width, int height, bool r4fl);

  FxAPIManager* m_apiManager = nullptr;
  bool m_bUseARGB = false;
  bool m_bDownscaleFields = false;
  bool m_bUseAbsoluteTime = false;
  bool m_bUsePresets = false;
  bool m_bFlipped = true;
  bool m_bUseGroups = false;
  bool m_bHasFrameAccess = false;
  bool m_bUsesFrameAccess = false;
  bool m_bVariesOverTime = false;
  std::unique_ptr<CLibLink> m_pLibLink;
  std::shared_ptr<NSView> m_pOptionsView;
  std::shared_ptr<NSView> m_pPresetView;
  Float32Point m_imageScale = {1.0f, 1.0f};
  bool m_bOpenGLChecked = false;
  bool m_bCanRenderOpenGL = false;
  unsigned int m_tempTextureId[2] = {0, 0};
  int m_tempWidth[2] = {0, 0};
  int m_tempHeight[2] = {0, 0};
  int m_activeTexture = 0;
  char m_szHostName[255] = {};
  bool m_bHostIsFcp7 = false;
  bool m_bFakeTransition = false;
  std::set<int> m_ParamsToIgnore;
  unsigned int m_dwUniqID = 0;

 private:
  void SetHostName(const char* name);
  void DetectHost(const FxHostCapabilities& caps);
  // Adds the effect's parameter `index` with its default (factory preset 0's value when it has one).
  void AddEffectParameter(IVideoEffect* effect, unsigned int index);
  bool AddCustomParameters(FxParameterCreationAPI* api);
  void AddPresetParameters(FxParameterCreationAPI* api);
  void OnToggleChanged(FxParameterId parmId);
  void OnPresetPopupChanged();
  void OnPresetViewChanged();
  NSPopUpButton* PresetPopup();
  // Writes every value of factory preset `index` (or of a loaded preset) to the host.
  void WritePresetValues(IVideoEffect* effect, const std::vector<EffectParam>& values, bool ignoreNotices);
};
