// What a probe effect of the test library was given in its last render,
// read by the tests through the library's AETestLastRender. Pointers are
// kept for comparison only; what they named is gone after the render.
#pragma once

#include "Contract/EffectRecords.h"

struct AETestRenderRecord {
  int renders = 0;
  FrameParams in1{};
  FrameParams in2{};
  FrameParams out{};  // as handed to the effect
  RenderInfo info{};
  bool hadSecond = false;      // a second input record was given
  bool secondAllZero = false;  // and its pixels were all zero
  bool wrongOrder = false;     // a B-first-only probe saw A-first frames
  bool gotFrame = false;       // GetFrame gave pixels
  bool releasedFrame = false;  // ReleaseFrame answered true and cleared the record
  FrameParams frame{};         // the frame GetFrame described
  const char* hostName = nullptr;
};
