// CAEHost: the plug-in's side of one host command. EntryPointFunc makes one
// for each command, lets it handle the command and releases it; it is also
// the effect's host (IVideoHost, IMemoryAllocator) while it lives.
//
// Each CAEHost asks the plug-in manager for a fresh instance of the build's
// effect (out of process unless the user forced the CPU) and owns that one
// reference. It borrows the command's records (PF_InData, PF_OutData, the
// parameter array, the output layer) for its own lifetime. Objects the effect
// obtains from it hold references; the last Release deletes it.
//
// The static members are process-wide (one set per plug-in bundle): what the
// host application is, the Premiere Pro command lock and the pixel-format
// facts learned at global setup.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Common/ComSupport.h"
#include "Common/QXString.h"
#include "Common/SimpleList.h"
#include "Contract/EffectPreset.h"
#include "Contract/ZoetraInterfaces.h"
#include "HostSDK/AfterEffects/AE_EffectSuites.h"
#include "Plugins/TransitionsAE/ParamLayout.h"

// A frame size kept for an effect reference (the frame size cache).
struct CG_ArbData {
  int32_t width;
  int32_t height;
};

// A rectangle of the effect window, in its pixels.
struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class CAEHost final : public ComObject<IVideoHost, IMemoryAllocator> {
 public:
  // A memory block handed out by Allocate: the host handle and its locked data.
  struct _tagPF_AllocInfo {
    PF_Handle handle;
    void* pointer;
  };

  // Stores the command's records and creates the effect (none when the plug-in
  // manager cannot be loaded).
  CAEHost(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef** params, PF_LayerDef* output, unsigned int effectId);

  IVideoEffect* Effect() const { return m_pEffect; }

  // ---- IVideoHost ----
  bool GetParam(unsigned int index, EffectParam* value, ParamType type) override;
  bool SetParam(unsigned int index, EffectParam* value, bool flag) override;
  void* GetFrame(RenderInfo* when, FrameParams* frame) override;
  bool ReleaseFrame(void* handle, FrameParams* frame) override;
  void OnCustomUIEvent(UICallbackParams* event) override;
  HostInfo GetHostInfo() override;

  // ---- IMemoryAllocator ----
  bool Allocate(void** block, unsigned long size) override;
  void Free(void* block) override;
  bool AllocatePicture(unsigned char** pixels, int width, int height, int bytesPerPixel, int* rowBytes) override;
  void FreePicture(unsigned char* pixels) override;

  // ---- plug-in and sequence setup ----
  PF_Err GlobalSetup();
  PF_Err GlobalSetdown();
  PF_Err SequenceSetup();
  PF_Err SequenceSetdown();
  PF_Err SequenceResetup();

  // ---- parameters, arbitrary data, presets ----
  PF_Err ParamsSetup(IVideoEffect* effect);
  PF_Err OnChangedParam(int index);
  PF_Err HandleArbitrary(PF_ArbParamsExtra* extra);
  PF_Err UpdateParamsUI();

  // ---- rendering and the drawn controls ----
  PF_Err Render();
  PF_Err PreRender(PF_PreRenderExtra* extra);
  PF_Err SmartRender(PF_SmartRenderExtra* extra);
  PF_Err HandleEvent(PF_EventExtra* extra);

  // ---- the render core (public so that tests can drive it directly) ----
  // Converts channel order around RenderCPU when the effect cannot take the
  // host's order; in2 may be null (no second input).
  void DoActualRender(FrameParams* in, FrameParams* in2, FrameParams* out);
  void RenderCPU(IVideoEffect* effect, FrameParams* in, FrameParams* in2, FrameParams* out);
  // Fills `info` from the command's times; answers the aspect ratio written.
  double GetRenderInfo(RenderInfo& info);
  void FixAlpha(FrameParams& out, unsigned int caps, bool premultiplied);
  // A copy of a host picture in a new picture of this host, from its last row
  // (negative span); empty when it cannot be made.
  FrameParams PrepareBGRABuffer(int width, int height, int rowBytes, unsigned char* src, void** picture, bool swap,
                                bool flip);
  // A copy in a new picture, with the channel order switched when `convert`.
  FrameParams DuplicateFrame(FrameParams& src, bool convert);
  // Reverses the channel order of every pixel in place.
  void SwapChannelsCPU(FrameParams& frame);
  // Frees a picture this host allocated for `frame` and clears the record.
  void ReleaseFrame(FrameParams& frame);
  // The plug-in manager's frame processor with a reference for the caller, or null.
  IFrameProcessor* GetFrameProcessor();
  bool IsEffectUsesTimeAccess();

  // ---- the drawn button strip ----
  PF_Err DrawEvent(PF_EventExtra* extra);
  PF_Err DrawButton(const DRAWBOT_Suites& suites, DRAWBOT_DrawRef drawing, RECT rect, int index);
  PF_Err DoClick(PF_EventExtra* extra);
  PF_Err ChangeCursor(PF_EventExtra* extra);
  bool onPopupInfo();
  bool onPopupHelp();
  PF_Err DoPopup() { return PF_Err_NONE; }
  void* GetForegroundWindow() { return nullptr; }
  // Button `index` (0 "Info", 1 "Help") of a strip whose control frame starts at `origin`.
  static RECT GetButtonRect(const PF_Point& origin, int index);
  // Strictly inside: a point on an edge is outside.
  static bool PointInRect(PF_Point point, RECT rect);
  static bool PointInRect(PF_Point point, PF_LRect rect);
  PF_Err AcquireButtonColors(PF_App_Color* outline, PF_App_Color* second, PF_App_Color* face, PF_App_Color* fourth,
                             PF_App_Color* label);
  PF_Err AcquireBackgroundColor(PF_App_Color* color);
  static DRAWBOT_ColorRGBA AppColorToDRAWBOTColor(const PF_App_Color& color);

  // ---- the host application ----
  static void SetAppInfo(const PF_InData* in_data);
  static bool IsAfterEffects();
  static bool IsPremierePro();
  static bool IsPremiereCS4andAbove();
  static bool IsPremiereCS6andAbove();
  static bool IsPremiereCCandAbove();
  static bool IsSupportedGPU();
  // The Premiere Pro command lock, or null in the other hosts.
  static CCritSect* GetGlobCritSect();
  static QXString getAdobeBundleVersion();
  // Whether the user's settings let effects be created out of process.
  static bool DoesUserChooseGPURendering(const char* family, unsigned int effectId);

  // ---- the frame size cache ----
  PF_Err GetCachedData(CG_ArbData* size);
  void ClearCachedData();
  CG_ArbData GetCachedDimension() const { return CG_ArbData{m_nCachedWidth, m_nCachedHeight}; }

  static std::atomic<uint32_t> m_ApplId;
  static std::atomic<uint32_t> m_NLEVersion;
  static std::atomic<const char*> m_strHostName;
  static CCritSect m_PProLock;
  static std::atomic<uint32_t> m_pfNativeFormat;
  static std::atomic<bool> m_bFlippedFlag;
  static std::atomic<bool> bNeedSwapChannelsForSecondTransitionFrame;

 private:
  ~CAEHost() override;

  void CreateEffect(unsigned int effectId);
  bool IsNeedUseSequenceData();
  uint32_t GetIDFormSequenceData();
  bool IsNeedSwapChannelsForSecondTransitionFrame();
  // The frame processor, borrowed (null without one).
  IFrameProcessor* FrameProcessor();
  // A render of a 16-bit world through float frames.
  PF_Err RenderDeepWorld(PF_EffectWorld* input, PF_EffectWorld* output);
  // Which button (0 or 1) a point of the control area is over, or -1.
  int ButtonAt(const PF_EventExtra& extra, PF_Point point) const;
  PF_Err RegisterTransitionInput();
  void AcceptNativePixelFormat();

  // The first host position of an effect parameter: 2, or 3 after "Presets".
  int FirstEffectPosition() const { return 2 + (m_bHasPresets ? 1 : 0); }
  // The command's parameter at a host position, or null outside the array.
  PF_ParamDef* ParamAt(int position) const;
  void InitDeltaArray();
  int GetSecondInputParamID(IVideoEffect* effect);

  PF_Err AddBtnStripControl();
  PF_Err AddPresetsPopup(IVideoEffect* effect);
  PF_Err AddEffectParam(const TransitionsAE::EffectParamSlot& slot);
  PF_Err AddParam(PF_ParamDef& def);
  void CopyName(PF_ParamDef& def, const char* name);
  PF_Err CreateDefaultArb(PF_Handle* out);

  bool ReadHostValue(const PF_ParamDef& def, EffectParam* value, ParamType type);
  bool SetAEParam(PF_ParamDef* def, EffectParam* value);
  void UpdateParamUI(int position, const PF_ParamDef& def);
  void ApplyPreset(const CEffectPreset& preset);
  void ShowSeparator(PF_ParamDef& popup);

  int GetPresetList(IVideoEffect* effect, char** out);
  unsigned int GetPresetCount(IVideoEffect* effect);
  bool HasPresets();
  bool onPresetChanged(int choice, CEffectPreset* preset);
  bool LoadPresetOncePerDelivery(CEffectPreset* preset);
  bool DoLoadPreset(CEffectPreset* preset);
  bool DoSavePreset(CEffectPreset* preset);
  CEffectPreset GetCurrentPreset();

  void addAllocInfoToList(PF_Handle handle, void* pointer);
  PF_Handle extractAllocInfoFromList(void* pointer);

  unsigned int m_nEffectID;
  bool m_bHasPresets = false;
  PF_InData* m_pInData;
  PF_OutData* m_pOutData;
  PF_ParamDef** m_ppParams;
  PF_LayerDef* m_pOutput;
  SimpleList<_tagPF_AllocInfo> m_AllocList;
  unsigned char m_DeltaArray[TransitionsAE::kMaxEffectParams];
  IVideoEffect* m_pEffect = nullptr;
  IFrameProcessor* m_pFrameProcessor = nullptr;
  bool m_bFrameProcessorAsked = false;
  bool m_bIsTransition = false;
  int m_nSecondInputParamID = -1;
  bool m_bHasPointParam = false;
  int32_t m_nCachedWidth = 0;
  int32_t m_nCachedHeight = 0;
  unsigned int m_nEffectParamCount = 0;  // N: parameters the effect describes (at most 255)
  unsigned int m_nShownParamCount = 0;   // C: those that have a host position
};
