// The record/message conversions, segment names and frames placed into
// shared-memory segments (TW::Utility).
#include "Tarrow/Common/Utility.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace TW::Utility;

// Table cases print as their names.
template <class Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

bool SegmentExists(const std::string& logicalName) {
  struct stat st {};
  return stat(("/dev/shm/" + CSharedMemory::SystemName(logicalName)).c_str(), &st) == 0;
}

// A picture in memory whose every byte tells its row and column.
struct Picture {
  Picture(int width, int height, int depth, int span) : bytes(static_cast<size_t>(std::abs(span)) * height) {
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    frame.width = width;
    frame.height = height;
    frame.depth = depth;
    frame.span = span;
    frame.format = depth == 16 ? kPixelFormatBGRA32 : kPixelFormatBGRA8;
    // With a negative span row 0 is the highest-addressed row.
    frame.buffer = bytes.data() + (span < 0 ? static_cast<size_t>(-span) * (height - 1) : 0);
  }
  const unsigned char* Row(int row) const { return static_cast<const unsigned char*>(frame.buffer) + row * frame.span; }

  std::vector<unsigned char> bytes;
  FrameParams frame{};
};

// --- Render information --------------------------------------------------

TEST(RenderInfoConversion, EveryValueCrossesAndTheSizeIsSetOnReturn) {
  RenderInfo info{};
  info.size = 12;  // not sent
  info.validFlags = kRenderInfoAll;
  info.progress = 0.25;
  info.time = 1.5;
  info.duration = 2.0;
  info.framesPerSec = 29.97;
  info.aspectRatio = 0.9;
  info.frameNumber = -7;
  info.field = kFieldLower;
  info.scale = 0.5;

  Tarrow::RenderInfo message;
  ConvertToGrpcRenderInfo(info, &message);
  RenderInfo back = ConvertToVFXRenderInfo(message);
  EXPECT_EQ(back.size, 64);
  EXPECT_EQ(back.validFlags, kRenderInfoAll);
  EXPECT_EQ(back.progress, 0.25);
  EXPECT_EQ(back.time, 1.5);
  EXPECT_EQ(back.duration, 2.0);
  EXPECT_EQ(back.framesPerSec, 29.97);
  EXPECT_EQ(back.aspectRatio, 0.9);
  EXPECT_EQ(back.frameNumber, -7);
  EXPECT_EQ(back.field, kFieldLower);
  EXPECT_EQ(back.scale, 0.5);
}

struct FieldCase {
  int32_t wire;
  int16_t record;
};

void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.wire << " -> " << c.record; }

class FieldConversion : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldConversion, TheRecordKeepsTheLow16BitsOfTheWireValue) {
  Tarrow::RenderInfo message;
  message.set_field(GetParam().wire);
  EXPECT_EQ(ConvertToVFXRenderInfo(message).field, GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(Values, FieldConversion,
                         testing::Values(FieldCase{-1, -1}, FieldCase{65536, 0}, FieldCase{65535, -1},
                                         FieldCase{32768, -32768}, FieldCase{3, 3}, FieldCase{65539, 3}));

TEST(RenderInfoConversion, AFieldOfMinusOneIsSignExtendedOnTheWire) {
  RenderInfo info{};
  info.field = -1;
  Tarrow::RenderInfo message;
  ConvertToGrpcRenderInfo(info, &message);
  EXPECT_EQ(message.field(), -1);
  EXPECT_EQ(ConvertToVFXRenderInfo(message).field, -1);
}

TEST(RenderInfoConversion, ANullMessageIsIgnored) {
  ConvertToGrpcRenderInfo(RenderInfo{}, nullptr);
  ConvertToGrpcFrameParams(FrameParams{}, nullptr);
  ConvertToGrpcHostInfo(HostInfoEx{}, nullptr);
}

// --- Frame geometry ------------------------------------------------------

TEST(FrameParamsConversion, NineValuesCrossAndTheBufferStaysBehind) {
  unsigned char pixel[4];
  FrameParams frame{pixel, 640, -480, -2560, 4, 3, -5, kPixelFormatARGB8, true, true};
  Tarrow::FrameParams message;
  ConvertToGrpcFrameParams(frame, &message);
  FrameParams back = ConvertToVFXFrameParams(message);
  EXPECT_EQ(back.buffer, nullptr);
  EXPECT_EQ(back.width, 640);
  EXPECT_EQ(back.height, -480);
  EXPECT_EQ(back.span, -2560);
  EXPECT_EQ(back.depth, 4);
  EXPECT_EQ(back.x, 3);
  EXPECT_EQ(back.y, -5);
  EXPECT_EQ(back.format, kPixelFormatARGB8);
  EXPECT_TRUE(back.flipped);
  EXPECT_TRUE(back.premultAlpha);
}

// --- Host description ----------------------------------------------------

HostInfoEx BareHost() {
  HostInfoEx info{};
  info.size = kHostInfoExSize;
  info.version = info.revision = info.build = -1;
  return info;
}

TEST(HostInfoConversion, WithoutProductValuesTheVersionMessageIsAbsent) {
  HostInfoEx info = BareHost();
  info.name = "Editor";
  info.helpFile = "/help";
  info.caps = 0x12;
  info.instanceID = 9;
  Tarrow::HostInformation message;
  ConvertToGrpcHostInfo(info, &message);
  EXPECT_EQ(message.name(), "Editor");
  EXPECT_EQ(message.helpfile(), "/help");
  EXPECT_EQ(message.caps(), 0x12u);
  EXPECT_EQ(message.instanceid(), 9u);
  EXPECT_FALSE(message.has_productversion());
}

TEST(HostInfoConversion, OnlyWhatTheRecordGivesIsSet) {
  Tarrow::HostInformation message;
  message.set_name("stale");  // an absent text does not overwrite
  ConvertToGrpcHostInfo(BareHost(), &message);
  EXPECT_EQ(message.name(), "stale");
  EXPECT_EQ(message.caps(), 0u);
  EXPECT_FALSE(message.has_productversion());
}

struct ProductCase {
  const char* name;
  int32_t version, revision, build;
  const char* copyRight;
};

class ProductVersionConversion : public testing::TestWithParam<ProductCase> {};

TEST_P(ProductVersionConversion, HoldsJustTheGivenValues) {
  const ProductCase& c = GetParam();
  HostInfoEx info = BareHost();
  info.version = c.version;
  info.revision = c.revision;
  info.build = c.build;
  info.copyRight = c.copyRight;
  Tarrow::HostInformation message;
  message.mutable_productversion()->set_revision(77);  // an existing message is filled, not replaced
  ConvertToGrpcHostInfo(info, &message);
  ASSERT_TRUE(message.has_productversion());
  const Tarrow::ProductVersion& product = message.productversion();
  EXPECT_EQ(product.version(), c.version == -1 ? 0 : c.version);
  EXPECT_EQ(product.revision(), c.revision == -1 ? 77 : c.revision);
  EXPECT_EQ(product.build(), c.build == -1 ? 0 : c.build);
  EXPECT_EQ(product.copyright(), c.copyRight ? c.copyRight : "");
}

INSTANTIATE_TEST_SUITE_P(Values, ProductVersionConversion,
                         testing::Values(ProductCase{"OnlyBuild", -1, -1, 1234, nullptr},
                                         ProductCase{"OnlyCopyRight", -1, -1, -1, "(c) Maker"},
                                         ProductCase{"EmptyCopyRight", -1, -1, -1, ""},
                                         ProductCase{"All", 7, 2, 0, "(c) Maker"},
                                         ProductCase{"ZeroVersion", 0, -1, -1, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Names ---------------------------------------------------------------

TEST(UniqueNames, WithoutSaltANameIsOneDrawOfTheGenerator) {
  for (int i = 0; i < 100; ++i) {
    std::string name = GenerateUniqueID(nullptr);
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name[0], '0');
    unsigned long long value = std::stoull(name);
    EXPECT_GE(value, 1u);
    EXPECT_LE(value, 2147483646u);
  }
}

TEST(UniqueNames, ASaltMultipliesTheDraw) {
  void* salt = reinterpret_cast<void*>(uintptr_t{1000});
  for (int i = 0; i < 100; ++i) {
    unsigned long long value = std::stoull(GenerateUniqueID(salt));
    EXPECT_EQ(value % 1000, 0u);
    EXPECT_GE(value / 1000, 1u);
    EXPECT_LE(value / 1000, 2147483646u);
  }
}

TEST(UniqueNames, ALargeSaltWrapsAndMayFillTwentyDigits) {
  int variable = 0;
  std::string name = GenerateUniqueID(&variable);
  EXPECT_LE(name.size(), 20u);
  EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos);
  std::string segmentName = MakeUniqueSharedMemoryID(&variable);
  EXPECT_EQ(segmentName.find_first_not_of("0123456789"), std::string::npos);
}

// --- Pixel copy ----------------------------------------------------------

TEST(CopyFrames, CopiesTheOverlapOfTwoFrames) {
  Picture source(100, 3, 4, 400);
  Picture destination(50, 5, 4, 256);
  std::fill(destination.bytes.begin(), destination.bytes.end(), 0xEE);
  ASSERT_TRUE(CopyFrames(source.frame, destination.frame, nullptr));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(std::memcmp(destination.Row(row), source.Row(row), 200), 0) << row;
    EXPECT_EQ(destination.Row(row)[200], 0xEE) << row;  // 50 pixels, not one byte more
  }
  EXPECT_EQ(destination.Row(3)[0], 0xEE);  // 3 rows
}

TEST(CopyFrames, FollowsSignedSpansOnBothSides) {
  Picture source(4, 3, 4, -16);
  Picture destination(4, 3, 4, 20);
  ASSERT_TRUE(CopyFrames(source.frame, destination.frame, nullptr));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(std::memcmp(destination.Row(row), source.Row(row), 16), 0) << row;
}

struct EmptyCopyCase {
  const char* name;
  int width, height, depth;
  bool nullBuffer;
};

class CopyFramesRefuses : public testing::TestWithParam<EmptyCopyCase> {};

TEST_P(CopyFramesRefuses, WhenNothingCanBeCopied) {
  const EmptyCopyCase& c = GetParam();
  Picture source(8, 8, 4, 32);
  Picture destination(8, 8, 4, 32);
  destination.frame.width = c.width;
  destination.frame.height = c.height;
  destination.frame.depth = c.depth;
  if (c.nullBuffer) destination.frame.buffer = nullptr;
  std::vector<unsigned char> before = destination.bytes;
  EXPECT_FALSE(CopyFrames(source.frame, destination.frame, nullptr));
  EXPECT_EQ(destination.bytes, before);
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyFramesRefuses,
                         testing::Values(EmptyCopyCase{"ZeroHeight", 8, 0, 4, false},
                                         EmptyCopyCase{"NegativeHeight", 8, -2, 4, false},
                                         EmptyCopyCase{"ZeroWidth", 0, 8, 4, false},
                                         EmptyCopyCase{"ZeroDepth", 8, 8, 0, false},
                                         EmptyCopyCase{"NullBuffer", 8, 8, 4, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame processor that records its copy call and answers as told.
class RecordingProcessor : public IFrameProcessor {
 public:
  explicit RecordingProcessor(bool answer) : m_answer(answer) {}
  HRESULT QueryInterface(const _GUID&, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  bool Copy(const FrameParams* src, FrameParams* dst) override {
    source = *src;
    destination = *dst;
    ++calls;
    return m_answer;
  }
  bool SwapChannelOrder(FrameParams*, FrameParams*) override { return false; }
  bool FillChannel(FrameParams*, int, int) override { return false; }
  bool PermuteChannels(FrameParams*, const int*) override { return false; }
  bool Premultiply(FrameParams*) override { return false; }
  bool ConvertR4FLToARGB32(FrameParams*, FrameParams*) override { return false; }
  bool ConvertARGB32ToR4FL(FrameParams*, FrameParams*) override { return false; }
  bool FinishFloatOutput(FrameParams*) override { return false; }
  bool PrepareFloatInputSecondStep(FrameParams*) override { return false; }
  bool PrepareFloatInputFirstStep(FrameParams*, FloatInputRecord*) override { return false; }

  int calls = 0;
  FrameParams source{}, destination{};

 private:
  bool m_answer;
};

TEST(CopyFrames, AFrameProcessorDoesTheCopyAndItsAnswerIsReturned) {
  Picture source(8, 2, 4, 32);
  Picture destination(8, 2, 4, 32);
  std::vector<unsigned char> before = destination.bytes;
  for (bool answer : {true, false}) {
    RecordingProcessor processor(answer);
    EXPECT_EQ(CopyFrames(source.frame, destination.frame, &processor), answer);
    EXPECT_EQ(processor.calls, 1);
    // The records are packed: their fields are compared by value.
    const void* seenSource = processor.source.buffer;
    const void* seenDestination = processor.destination.buffer;
    EXPECT_EQ(seenSource, static_cast<const void*>(source.frame.buffer));
    EXPECT_EQ(seenDestination, static_cast<const void*>(destination.frame.buffer));
  }
  EXPECT_EQ(destination.bytes, before);
}

// A frame processor that copies the rows it is handed and keeps the row
// count of every call, from any thread.
class CopyingProcessor : public RecordingProcessor {
 public:
  CopyingProcessor() : RecordingProcessor(true) {}
  bool Copy(const FrameParams* src, FrameParams* dst) override {
    for (int row = 0; row < src->height; ++row) {
      std::memcpy(static_cast<unsigned char*>(dst->buffer) + static_cast<ptrdiff_t>(row) * dst->span,
                  static_cast<const unsigned char*>(src->buffer) + static_cast<ptrdiff_t>(row) * src->span,
                  static_cast<size_t>(src->width) * src->depth);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    bandRows.push_back(src->height);
    return true;
  }
  std::vector<int> bandRows;

 private:
  std::mutex m_mutex;
};

struct LargeCopyCase {
  const char* name;
  int sourceSpan, destinationSpan;
  bool processor;
};

// Frames of over a megabyte, which are copied in bands of rows on several
// threads: every row lands once, in its place, and no padding byte changes.
class CopyFramesLarge : public testing::TestWithParam<LargeCopyCase> {};

TEST_P(CopyFramesLarge, EveryRowLandsInItsPlace) {
  constexpr int kWidth = 1000, kHeight = 301;
  const LargeCopyCase& c = GetParam();
  Picture source(kWidth, kHeight, 4, c.sourceSpan);
  Picture destination(kWidth, kHeight, 4, c.destinationSpan);
  std::fill(destination.bytes.begin(), destination.bytes.end(), 0xEE);
  CopyingProcessor processor;
  ASSERT_TRUE(CopyFrames(source.frame, destination.frame, c.processor ? &processor : nullptr));
  for (int row = 0; row < kHeight; ++row) {
    ASSERT_EQ(std::memcmp(destination.Row(row), source.Row(row), kWidth * 4), 0) << row;
    if (std::abs(c.destinationSpan) > kWidth * 4) {
      ASSERT_EQ(destination.Row(row)[kWidth * 4], 0xEE) << row;
    }
  }
  if (c.processor) {
    int rows = 0;
    for (int band : processor.bandRows) rows += band;
    EXPECT_EQ(rows, kHeight);  // each row copied once
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyFramesLarge,
                         testing::Values(LargeCopyCase{"Packed", 4000, 4000, false},
                                         LargeCopyCase{"PaddedToPacked", 4096, 4000, false},
                                         LargeCopyCase{"BottomUpToPadded", -4000, 4100, false},
                                         LargeCopyCase{"PaddedToBottomUp", 4100, -4000, false},
                                         LargeCopyCase{"ProcessorPacked", 4000, 4000, true},
                                         LargeCopyCase{"ProcessorBottomUpToPadded", -4000, 4100, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Frames into segments ------------------------------------------------

TEST(SetFrameBufferParams, APackedCopyOfTheFrameLandsInANewSegment) {
  Picture picture(5, 4, 4, 32);  // padded rows
  picture.frame.x = 2;
  picture.frame.premultAlpha = true;
  CSharedMemory segment;
  Tarrow::FrameBuffer message;
  ASSERT_TRUE(SetFrameBufferParams(picture.frame, &message, &segment, nullptr, true).ok());
  ASSERT_TRUE(segment.IsInited());
  EXPECT_TRUE(segment.IsOwner());
  EXPECT_EQ(segment.GetCurrentSize(), 80u);
  EXPECT_EQ(message.sharedmemory().id(), segment.GetName());
  EXPECT_EQ(message.sharedmemory().size(), 80u);
  EXPECT_EQ(segment.GetName().find_first_not_of("0123456789"), std::string::npos);
  const Tarrow::FrameParams& geometry = message.frameparams();
  EXPECT_EQ(geometry.width(), 5);
  EXPECT_EQ(geometry.height(), 4);
  EXPECT_EQ(geometry.span(), 20);
  EXPECT_EQ(geometry.depth(), 4);
  EXPECT_EQ(geometry.x(), 2);
  EXPECT_TRUE(geometry.premultalpha());
  const auto* stored = static_cast<const unsigned char*>(segment.GetBuffer());
  for (int row = 0; row < 4; ++row) EXPECT_EQ(std::memcmp(stored + row * 20, picture.Row(row), 20), 0) << row;
}

TEST(SetFrameBufferParams, RowsOfANegativeSpanAreStoredInAscendingAddressOrder) {
  Picture picture(3, 4, 4, -12);
  picture.frame.flipped = true;
  CSharedMemory segment;
  Tarrow::FrameBuffer message;
  ASSERT_TRUE(SetFrameBufferParams(picture.frame, &message, &segment, nullptr, true).ok());
  EXPECT_EQ(message.frameparams().span(), 12);
  EXPECT_TRUE(message.frameparams().flipped());
  // The segment holds the source memory as it lies, lowest address first.
  EXPECT_EQ(std::memcmp(segment.GetBuffer(), picture.bytes.data(), 48), 0);
}

TEST(SetFrameBufferParams, WithoutCopyThePixelsAreLeftAlone) {
  Picture picture(4, 4, 4, 16);
  CSharedMemory segment;
  Tarrow::FrameBuffer message;
  ASSERT_TRUE(SetFrameBufferParams(picture.frame, &message, &segment, nullptr, false).ok());
  std::vector<unsigned char> zeros(64, 0);
  EXPECT_EQ(std::memcmp(segment.GetBuffer(), zeros.data(), 64), 0);
}

struct EmptyFrameCase {
  const char* name;
  int width, height, depth;
  const char* reason;  // a part of the refusal's message
};

class SetFrameBufferParamsRefuses : public testing::TestWithParam<EmptyFrameCase> {};

TEST_P(SetFrameBufferParamsRefuses, AFrameWithoutPixelsAndChangesNothing) {
  const EmptyFrameCase& c = GetParam();
  Picture held(2, 2, 4, 8);
  CSharedMemory segment;
  Tarrow::FrameBuffer message;
  ASSERT_TRUE(SetFrameBufferParams(held.frame, &message, &segment, nullptr, true).ok());
  const std::string name = segment.GetName();

  Picture picture(4, 4, 4, 16);
  picture.frame.width = c.width;
  picture.frame.height = c.height;
  picture.frame.depth = c.depth;
  Tarrow::FrameBuffer second;
  const TW::Outcome placed = SetFrameBufferParams(picture.frame, &second, &segment, nullptr, true, "first input frame");
  EXPECT_FALSE(placed.ok());
  EXPECT_EQ(placed.code(), Tarrow::EC_Fail);
  EXPECT_NE(placed.message().find(c.reason), std::string::npos) << placed.message();
  EXPECT_EQ(segment.GetName(), name);
  EXPECT_EQ(segment.GetCurrentSize(), 16u);
  EXPECT_FALSE(second.has_sharedmemory());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetFrameBufferParamsRefuses,
    testing::Values(EmptyFrameCase{"ZeroWidth", 0, 4, 4, "first input frame 0x4 of depth 4 has no pixels"},
                    EmptyFrameCase{"ZeroHeight", 4, 0, 4, "first input frame 4x0 of depth 4 has no pixels"},
                    EmptyFrameCase{"ZeroDepth", 4, 4, 0, "first input frame 4x4 of depth 0 has no pixels"},
                    EmptyFrameCase{"TwoNegativeFactors", -4, 4, -4, "-4x4 of depth -4 has no pixels"},
                    EmptyFrameCase{"LargerThanASegment", 65536, 65536, 4,
                                   "65536x65536 of depth 4 needs 17179869184 bytes, more than a segment can hold"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence of frames placed one after another through the same segment:
// each step says whether the segment was kept and the size reported.
struct ReuseStep {
  int width, height;
  bool kept;
  unsigned int size;
};

struct ReuseCase {
  const char* name;
  std::vector<ReuseStep> steps;
};

class SegmentReuse : public testing::TestWithParam<ReuseCase> {};

TEST_P(SegmentReuse, ALargeEnoughSegmentIsKeptAndASmallerOneReplaced) {
  CSharedMemory segment;
  std::string previous;
  std::vector<std::string> replaced;
  for (const ReuseStep& step : GetParam().steps) {
    Picture picture(step.width, step.height, 4, step.width * 4);
    Tarrow::FrameBuffer message;
    ASSERT_TRUE(SetFrameBufferParams(picture.frame, &message, &segment, nullptr, true).ok());
    if (step.kept) {
      EXPECT_EQ(segment.GetName(), previous);
    } else {
      EXPECT_NE(segment.GetName(), previous);
      if (!previous.empty()) replaced.push_back(previous);
    }
    EXPECT_EQ(message.sharedmemory().size(), step.size);
    EXPECT_EQ(segment.GetCurrentSize(), step.size);
    EXPECT_EQ(message.sharedmemory().id(), segment.GetName());
    EXPECT_EQ(std::memcmp(segment.GetBuffer(), picture.frame.buffer, step.width * step.height * 4u), 0);
    previous = segment.GetName();
  }
  // A replaced segment is gone from the system; the current one goes with its object.
  for (const std::string& name : replaced) EXPECT_FALSE(SegmentExists(name)) << name;
  segment.FreeSharedMemory();
  EXPECT_FALSE(SegmentExists(previous));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SegmentReuse,
    testing::Values(ReuseCase{"SmallerReusesAndReportsTheLargerSize", {{8, 8, false, 256}, {4, 4, true, 256}}},
                    ReuseCase{"EqualReuses", {{8, 8, false, 256}, {16, 4, true, 256}}},
                    ReuseCase{"LargerGrowsToExactlyTheNeed", {{4, 4, false, 64}, {8, 8, false, 256}}},
                    ReuseCase{"GrowThenShrinkKeepsTheGrownSegment",
                              {{2, 2, false, 16}, {10, 10, false, 400}, {3, 3, true, 400}, {10, 10, true, 400}}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Geometry against a segment -------------------------------------------

struct FitCase {
  const char* name;
  int width, height, span, depth;
  uint32_t format;
  uint64_t segmentSize;
  const char* reason;  // a part of the refusal's message; null when the frame fits
};

class FrameFits : public testing::TestWithParam<FitCase> {};

TEST_P(FrameFits, OnlyWhenEveryRowLiesInsideTheSegmentAndOtherwiseSaysWhy) {
  const FitCase& c = GetParam();
  Tarrow::FrameParams frame;
  frame.set_width(c.width);
  frame.set_height(c.height);
  frame.set_span(c.span);
  frame.set_depth(c.depth);
  frame.set_format(c.format);
  const TW::Outcome fits = FrameFitsSegment(frame, c.segmentSize, "output frame");
  EXPECT_EQ(fits.ok(), c.reason == nullptr);
  if (c.reason == nullptr) {
    EXPECT_EQ(fits.message(), "");
    return;
  }
  EXPECT_EQ(fits.code(), Tarrow::EC_Fail);
  EXPECT_NE(fits.message().find(c.reason), std::string::npos) << fits.message();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameFits,
    testing::Values(FitCase{"Packed", 4, 4, 16, 4, kPixelFormatBGRA8, 64, nullptr},
                    FitCase{"PackedFloat", 4, 4, 64, 16, kPixelFormatARGB32, 256, nullptr},
                    FitCase{"PaddedLastRowUnpadded", 4, 4, 20, 4, kPixelFormatARGB8, 76, nullptr},
                    FitCase{"OneByteShort", 4, 4, 16, 4, kPixelFormatBGRA8, 63,
                            "output frame 4x4 with span 16 does not fit segment of 63 bytes (it needs 64)"},
                    FitCase{"SpanShorterThanARow", 4, 4, 12, 4, kPixelFormatBGRA8, 64,
                            "output frame 4x4 with span 12 has rows of 16 bytes, longer than its span"},
                    FitCase{"NegativeSpan", 4, 4, -16, 4, kPixelFormatBGRA8, 64, "with span -16 has rows of 16 bytes"},
                    FitCase{"ZeroWidth", 0, 4, 16, 4, kPixelFormatBGRA8, 64, "output frame 0x4 has no pixels"},
                    FitCase{"NegativeHeight", 4, -4, 16, 4, kPixelFormatBGRA8, 64, "output frame 4x-4 has no pixels"},
                    FitCase{"DepthUnlikeTheFormat", 4, 4, 16, 1, kPixelFormatBGRA8, 64,
                            "output frame has depth 1 but pixel format 0 takes 4 bytes per pixel"},
                    FitCase{"FloatFormatWithByteDepth", 4, 4, 16, 4, kPixelFormatBGRA32, 64,
                            "has depth 4 but pixel format 3 takes 16 bytes per pixel"},
                    FitCase{"UnknownFormat", 4, 4, 16, 4, 2, 64, "output frame has unknown pixel format 2"},
                    FitCase{"HugeGeometry", 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 4, kPixelFormatBGRA8, 0xFFFFFFFFu,
                            "output frame 2147483647x2147483647 with span 2147483647 has rows of 8589934588 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
