// Joining GLSL text when the program is compiled: a transition whose body
// calls helpers that several transitions share gives, as its kGlsl, the
// helpers' text followed by its own, as one constant string.
//
//   static constexpr auto kText = JoinGlsl(kNoiseGlsl, R"( vec4 transition(...) { ... } )");
//   static constexpr const char* kGlsl = kText.data();
#pragma once

#include <array>
#include <cstddef>

namespace Transitions {

template <std::size_t... N>
constexpr std::array<char, (N + ... + 0) - sizeof...(N) + 1> JoinGlsl(const char (&... parts)[N]) {
  std::array<char, (N + ... + 0) - sizeof...(N) + 1> text{};
  std::size_t at = 0;
  const auto append = [&text, &at](const char* part, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; ++i) text[at++] = part[i];
  };
  (append(parts, N), ...);
  text[at] = '\0';
  return text;
}

}  // namespace Transitions
