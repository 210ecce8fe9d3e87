// The stored form of built-in shader texts.
#include "Contract/ShaderScrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kKey = 0x5DEECE66D1234567ull;
constexpr auto kStored = ShaderScrambler::ScrambleLiteral("void main() { gl_FragColor = vec4(1.0); }", kKey);

TEST(ShaderScramblerTest, CompileTimeFormTurnsBackIntoTheText) {
  const std::string text = "void main() { gl_FragColor = vec4(1.0); }";
  static_assert(kStored.size() == ShaderScrambler::StoredSize(41));
  EXPECT_NE(std::memcmp(kStored.data(), text.data(), text.size()), 0) << "the stored form must not show the text";
  std::string back;
  ASSERT_TRUE(ShaderScrambler::Unscramble(kStored.data(), kStored.size(), text.size(), kKey, &back));
  EXPECT_EQ(back, text);
}

TEST(ShaderScramblerTest, RoundTripsEveryByteValueAndLength) {
  for (size_t length : {0u, 1u, 7u, 8u, 9u, 255u, 4096u}) {
    std::string text(length, '\0');
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(i * 37 + 11);
    std::vector<unsigned char> stored(ShaderScrambler::StoredSize(length));
    ShaderScrambler::Scramble(text.data(), length, kKey, stored.data());
    std::string back;
    ASSERT_TRUE(ShaderScrambler::Unscramble(stored.data(), stored.size(), length, kKey, &back)) << length;
    EXPECT_EQ(back, text) << length;
  }
}

TEST(ShaderScramblerTest, WrongKeyDamageOrSizeIsRefused) {
  const size_t length = kStored.size() - ShaderScrambler::kCheckBytes;
  std::string back = "untouched";
  EXPECT_FALSE(ShaderScrambler::Unscramble(kStored.data(), kStored.size(), length, kKey + 1, &back));
  EXPECT_FALSE(ShaderScrambler::Unscramble(kStored.data(), kStored.size(), length, 0, &back));
  EXPECT_FALSE(ShaderScrambler::Unscramble(kStored.data(), kStored.size(), length - 1, kKey, &back));
  auto damaged = kStored;
  damaged[5] ^= 0x20;
  EXPECT_FALSE(ShaderScrambler::Unscramble(damaged.data(), damaged.size(), length, kKey, &back));
  EXPECT_EQ(back, "untouched");
}

TEST(ShaderScramblerTest, DifferentKeysGiveDifferentForms) {
  constexpr auto other = ShaderScrambler::ScrambleLiteral("void main() { gl_FragColor = vec4(1.0); }", kKey ^ 1);
  EXPECT_NE(std::memcmp(other.data(), kStored.data(), kStored.size()), 0);
}

}  // namespace
