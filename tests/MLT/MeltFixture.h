// The fixture of the melt tests: a scratch folder with the profile and the
// A and B clips, melt runs of a transition between them, and the frames of
// the inputs, the output and the reference renders.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/MLT/MeltRunner.h"

namespace MeltTest {

class MeltFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs melt: clip A, then a 1 s `service` transition with the properties
  // `properties` to the clip `b` ("b", or another made by MakeClip that is
  // `bFrames` long), into PNG frames; `env` is added to melt's environment.
  MeltResult Mix(const std::string& service, const std::vector<std::string>& properties,
                 const std::vector<std::string>& env = {}, const std::string& b = "b", int bFrames = kBFrames);

  Tools::Picture Output(int frame) const;
  Tools::Picture AFrame(int frame) const;
  Tools::Picture BFrame(int frame) const;
  // Transition frame `index` (0..kMixFrames-1) rendered by the transitions
  // program from the same A and B frames at the same progress.
  Tools::Picture Reference(const std::string& effect, int index, const std::vector<std::string>& arguments) const;

  // Expects the output frames before the transition to be A's and those
  // after it to be B's, exactly.
  void ExpectPlainFramesAreTheClips() const;
  // Expects each transition frame of the output to agree with the reference
  // render of `effect` with the arguments `arguments(index)` of its frame.
  void ExpectTransitionMatches(const std::string& effect,
                               const std::function<std::vector<std::string>(int)>& arguments) const;

  ScratchFolder m_folder;
};

// The least PSNR at which a transition frame agrees with its reference. MLT
// hands the frames over as 8-bit RGBA, as the transitions program reads
// them, so CPU renders agree exactly; GPU renders differ by rounding.
constexpr double kMinimumPsnr = 40.0;

// The progress of transition frame `index`: (index + 1) / (kMixFrames + 1).
double MixProgress(int index);

}  // namespace MeltTest
