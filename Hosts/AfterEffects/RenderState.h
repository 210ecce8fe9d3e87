// RenderState: the pictures of one render as the emulating host hands them
// to the plug-in: the layer the effect is applied to (at the render's time
// and, for effects that read frames, at other times), a transition's second
// layer, and the output world. It answers the plug-in's checkouts of layers
// and the smart render's checkout callbacks, and keeps every world it handed
// out until the render is over.
//
// How the editors hand out layers:
// - the render's own worlds (the command's first layer and output) are in
//   the render's layout;
// - Premiere hands out layers checked out with checkout_param A-first, all
//   but the second layer of a transition, which comes B-first (A-first
//   before version 8.1);
// - After Effects and Premiere Elements hand out checked-out layers A-first
//   in 8 bits, in float for a float render.
//
// Made for one render by EffectInstance::Render, on the thread that sends
// its commands; the plug-in's callbacks reach it through the command frame.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <set>

#include "HostSDK/AfterEffects/AE_Effect.h"
#include "Hosts/AfterEffects/CommandFrame.h"
#include "Hosts/AfterEffects/HostApplication.h"
#include "Hosts/AfterEffects/HostWorld.h"
#include "Tools/Picture.h"

namespace EditorEmulation {

// What to render: pictures borrowed from the caller for the render.
struct RenderJob {
  const Tools::Picture* first = nullptr;  // the effect's own layer now
  // The layer `offset` frames from now (null: `first` at every time); an
  // answer of null is a time without a picture.
  std::function<const Tools::Picture*(long offset)> firstAt;
  const Tools::Picture* second = nullptr;  // a transition's second layer; null: empty
  bool smart = false;                      // the smart render pair, else PF_Cmd_RENDER
  int depth = 8;                           // bits per channel: 8, 16 or 32 (float)
  CommandTime time;
};

class RenderState {
 public:
  // `secondPosition`: the parameter that carries the second layer, or -1.
  RenderState(const RenderJob& job, const HostProfile& profile, WorldLayout layout, int secondPosition);

  WorldLayout Layout() const { return m_layout; }
  // The command's first layer and its output, in the render's layout.
  PF_EffectWorld& FirstWorld() { return m_first->World(); }
  HostWorld& Output() { return *m_output; }

  // checkout_param of a layer parameter at `time`: fills the definition's
  // layer with pixels (or none).
  void FillLayer(PF_ParamIndex index, A_long time, PF_ParamDef& def);

  // The smart render pair's checkouts.
  PF_Err CheckoutLayer(PF_ParamIndex index, A_long id, PF_CheckoutResult* result);
  PF_Err CheckoutLayerPixels(A_long id, PF_EffectWorld** pixels);
  PF_Err CheckinLayerPixels(A_long id);
  PF_Err CheckoutOutput(PF_EffectWorld** output);

 private:
  PF_EffectWorld* Hand(const Tools::Picture& picture, WorldLayout layout);

  const RenderJob& m_job;
  const HostProfile m_profile;
  const WorldLayout m_layout;
  const int m_secondPosition;
  std::unique_ptr<HostWorld> m_first;
  std::unique_ptr<HostWorld> m_output;
  std::deque<HostWorld> m_handedOut;
  std::set<A_long> m_checkedOutIds;  // by the pre-render
};

// The callback tables of the smart render pair; they find the render
// through the calling command's frame.
PF_PreRenderCallbacks* PreRenderCallbacks();
PF_SmartRenderCallbacks* SmartRenderCallbacks();

}  // namespace EditorEmulation
