// The command line of `transitions` and the parameter values in it: the
// fuzzer's bytes are the arguments, separated by NUL bytes. A render's
// --param arguments go to an effect with a parameter of every type (and
// sliders with odd ranges), and its --out pattern is expanded.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/CommandLine.h"
#include "Tools/FramePattern.h"
#include "Tools/ParamParser.h"
#include "fuzz/FuzzSupport.h"

namespace {

Tools::ParamDescription Param(unsigned index, const char* name, ParamType type) {
  Tools::ParamDescription param;
  param.index = index;
  param.name = name;
  param.setup.defaultValue.type = type;
  std::strncpy(param.setup.name, name, sizeof param.setup.name - 1);
  return param;
}

Tools::ParamDescription Slider(unsigned index, const char* name, float low, float high) {
  Tools::ParamDescription param = Param(index, name, kParamSlider);
  param.setup.minValue = low;
  param.setup.maxValue = high;
  return param;
}

Tools::ParamDescription Popup(unsigned index, const char* name, int count) {
  Tools::ParamDescription param = Param(index, name, kParamPopup);
  param.setup.itemCount = count;
  const char* items[] = {"Left", "Right", "Up", "Down"};
  for (int i = 0; i < 4; ++i) std::strcpy(param.setup.items[i], items[i]);
  return param;
}

const Tools::EffectDescription& Effect() {
  static const Tools::EffectDescription effect = [] {
    Tools::EffectDescription description;
    description.name = "Fuzz";
    description.params = {Slider(0, "Amount", -10, 30), Slider(1, "Flat", 5, 5),   Slider(2, "Reversed", 5, -5),
                          Param(3, "Center", kParamPoint), Popup(4, "Direction", 4), Popup(5, "Overlong", 50),
                          Param(6, "Color", kParamColor),  Param(7, "Close", kParamCheckbox),
                          Param(8, "Group", kParamGroup)};
    return description;
  }();
  return effect;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = {"transitions"};
  std::string word;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != 0) word.push_back(static_cast<char>(data[i]));
    if (data[i] == 0 || i + 1 == size) words.push_back(std::move(word)), word.clear();
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());

  Tools::Options options;
  Tools::Status status = Tools::ParseCommandLine(static_cast<int>(argv.size()), argv.data(), options);
  Fuzz::Require(status.message().find('\n') == std::string::npos, "a message is one line");
  if (!status.ok() || options.command != Tools::Command::kRender) return 0;

  Tools::ParamValues values(Effect());
  for (const std::string& argument : options.params) {
    status = values.ApplyArgument(argument);
    Fuzz::Require(status.message().find('\n') == std::string::npos, "a message is one line");
  }
  for (size_t i = 0; i < Effect().params.size(); ++i) {
    Tools::FormatParamValue(Effect().params[i], values.Values()[i]);
    Tools::DescribeParamType(Effect().params[i]);
  }
  Tools::FramePattern pattern;
  if (Tools::FramePattern::Parse(options.out, pattern).ok()) {
    for (int number : {0, 1, 99999, INT_MAX}) pattern.Format(number);
  }
  return 0;
}
