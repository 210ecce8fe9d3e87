// GLSL bodies built from pieces: the helper functions a family of
// transitions shares, then one transition's own code. The pieces are joined
// when the library is compiled, so a transition's kGlsl is still one constant
// text:
//
//   static constexpr auto kGlslText = JoinGlsl(kFamilyGlsl, R"( vec4 transition(...) { ... } )");
//   static constexpr const char* kGlsl = kGlslText.data();
#pragma once

#include <array>
#include <cstddef>

namespace Transitions {

// The texts of `parts` one after the other, with one terminating zero.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> JoinGlsl(const char (&... parts)[N]) {
  std::array<char, (N + ...) - sizeof...(N) + 1> text{};
  std::size_t at = 0;
  const auto append = [&text, &at](const char* part, std::size_t count) {
    for (std::size_t i = 0; i + 1 < count; ++i) text[at++] = part[i];
  };
  (append(parts, N), ...);
  return text;
}

}  // namespace Transitions
