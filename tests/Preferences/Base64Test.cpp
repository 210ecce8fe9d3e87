#include "Common/Base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Encode(const std::string& bytes, std::size_t lineLength) {
  std::string text(Base64EstimateEncodedDataSize(bytes.size(), lineLength), '?');
  std::size_t size = text.size();
  EXPECT_TRUE(Base64EncodeData(bytes.data(), bytes.size(), text.data(), &size, lineLength));
  EXPECT_EQ(size, text.size()) << "the estimate is exact for whole output";
  text.resize(size);
  return text;
}

std::string Decode(const std::string& text) {
  std::string bytes(Base64EstimateDecodedDataSize(text.size()), '\0');
  std::size_t size = bytes.size();
  EXPECT_TRUE(Base64DecodeData(text.data(), text.size(), bytes.data(), &size));
  bytes.resize(size);
  return bytes;
}

TEST(Base64, EncodesInLinesEndingInCrLf) {
  struct Case {
    std::string bytes;
    std::size_t lineLength;
    std::string text;
  };
  const std::string line48(48, '\0');
  const std::string allA(64, 'A');
  const Case cases[] = {
      {"", 64, ""},
      {"abc", 64, "YWJj\r\n"},
      {"a", 64, "YQ==\r\n"},
      {"ab", 64, "YWI=\r\n"},
      {line48, 64, allA + "\r\n"},
      {line48 + "a", 64, allA + "\r\nYQ==\r\n"},
      {"abcabc", 4, "YWJj\r\nYWJj\r\n"},
      {"abcabc", 0, "YWJjYWJj\r\n"},   // below 4 counts as 64
      {"abcabcabc", 10, "YWJjYWJj\r\nYWJj\r\n"},  // two whole groups fit a line of 10
  };
  for (const Case& c : cases) EXPECT_EQ(Encode(c.bytes, c.lineLength), c.text) << c.bytes << " / " << c.lineLength;
}

TEST(Base64, EstimatesFollowTheLineLayout) {
  EXPECT_EQ(Base64EstimateEncodedDataSize(0, 64), 0u);
  EXPECT_EQ(Base64EstimateEncodedDataSize(3, 64), 6u);
  EXPECT_EQ(Base64EstimateEncodedDataSize(48, 64), 66u);
  EXPECT_EQ(Base64EstimateEncodedDataSize(49, 64), 72u);
  EXPECT_EQ(Base64EstimateDecodedDataSize(0), 0u);
  EXPECT_EQ(Base64EstimateDecodedDataSize(6), 6u);
  EXPECT_EQ(Base64EstimateDecodedDataSize(8), 6u);
}

TEST(Base64, RoundTripsEveryLengthAndByte) {
  std::string bytes;
  for (int n = 0; n < 300; ++n) {
    EXPECT_EQ(Decode(Encode(bytes, 64)), bytes) << n;
    bytes += static_cast<char>(n * 37 + 11);
  }
}

TEST(Base64, DecodingSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(Decode("YW\r\nJj"), "abc");
  EXPECT_EQ(Decode("YQ==\r\n"), "a");
  EXPECT_EQ(Decode("Y W\tI = !"), "ab");
  EXPECT_EQ(Decode("Y"), "");  // one character holds no whole byte
}

TEST(Base64, TooLittleRoomAnswersFalseWithSizeZero) {
  char out[16];
  std::size_t size = 5;
  EXPECT_FALSE(Base64EncodeData("abc", 3, out, &size, 64));
  EXPECT_EQ(size, 0u);
  size = 2;
  EXPECT_FALSE(Base64DecodeData("YWJj", 4, out, &size));
  EXPECT_EQ(size, 0u);
  size = 3;
  EXPECT_TRUE(Base64DecodeData("YWJj", 4, out, &size));
  EXPECT_EQ(std::string(out, size), "abc");
}

}  // namespace
