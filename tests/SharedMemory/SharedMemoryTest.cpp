#include "Common/SharedMemory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Logical names unique to this test process, so parallel runs never meet.
std::string UniqueName(const std::string& tag) {
  return "SharedMemoryTest_" + tag + "_" + std::to_string(getpid());
}

bool SegmentExists(const std::string& logicalName) {
  struct stat st {};
  return stat(("/dev/shm/" + CSharedMemory::SystemName(logicalName)).c_str(), &st) == 0;
}

class SharedMemoryTest : public ::testing::Test {
protected:
  void TearDown() override {
    // Every segment the tests made must be gone once their objects are freed.
    for (const char* tag : {"a", "b", "c"}) EXPECT_FALSE(SegmentExists(UniqueName(tag))) << tag;
  }
};

TEST(SharedMemoryName, IsTheDecimalFnv1aHashOfTheLogicalName) {
  EXPECT_EQ(CSharedMemory::SystemName(""), "14695981039346656037");
  EXPECT_EQ(CSharedMemory::SystemName("a"), "12638187200555641996");  // 0xaf63dc4c8601ec8c
  EXPECT_EQ(CSharedMemory::SystemName("foobar"), "9625390261332436968");  // 0x85944171f73967e8
}

TEST_F(SharedMemoryTest, DefaultObjectHoldsNothing) {
  CSharedMemory memory;
  EXPECT_FALSE(memory.IsInited());
  EXPECT_EQ(memory.GetBuffer(), nullptr);
  EXPECT_EQ(memory.GetCurrentSize(), 0u);
  EXPECT_EQ(memory.GetName(), "");
  EXPECT_FALSE(memory.IsOwner());
  EXPECT_FALSE(memory.ResizeBuffer(16));
}

TEST_F(SharedMemoryTest, CreatorOwnsAPrivateSegmentUnderTheHashedName) {
  const std::string name = UniqueName("a");
  CSharedMemory memory;
  ASSERT_TRUE(memory.InitSharedMemory(name, true, 4096));
  EXPECT_TRUE(memory.IsOwner());
  EXPECT_EQ(memory.GetName(), name);
  EXPECT_EQ(memory.GetCurrentSize(), 4096u);

  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + CSharedMemory::SystemName(name)).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 4096);

  memory.FreeSharedMemory();
  EXPECT_FALSE(memory.IsInited());
  EXPECT_EQ(memory.GetName(), "");
  EXPECT_FALSE(SegmentExists(name));
}

TEST_F(SharedMemoryTest, BytesWrittenThroughOneObjectShowThroughAnother) {
  const std::string name = UniqueName("a");
  CSharedMemory creator, reader;
  ASSERT_TRUE(creator.InitSharedMemory(name, true, 64));
  ASSERT_TRUE(reader.InitSharedMemory(name, false, 64));
  EXPECT_FALSE(reader.IsOwner());
  std::memcpy(creator.GetBuffer(), "frame", 6);
  EXPECT_STREQ(static_cast<const char*>(reader.GetBuffer()), "frame");
  std::memcpy(reader.GetBuffer(), "reply", 6);
  EXPECT_STREQ(static_cast<const char*>(creator.GetBuffer()), "reply");
}

TEST_F(SharedMemoryTest, AChildProcessAttachesByNameAndWrites) {
  const std::string name = UniqueName("a");
  CSharedMemory creator;
  ASSERT_TRUE(creator.InitSharedMemory(name, true, 1 << 20));

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CSharedMemory attached;
    if (!attached.InitSharedMemory(name, false, 1 << 20)) _exit(1);
    auto* bytes = static_cast<unsigned char*>(attached.GetBuffer());
    for (unsigned i = 0; i < (1u << 20); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
    attached.FreeSharedMemory();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  const auto* bytes = static_cast<const unsigned char*>(creator.GetBuffer());
  for (unsigned i = 0; i < (1u << 20); i += 4099) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7)) << i;
  EXPECT_EQ(bytes[(1u << 20) - 1], static_cast<unsigned char>(((1u << 20) - 1) * 7));
  // The child only unmapped: the segment is still there for its owner.
  EXPECT_TRUE(SegmentExists(name));
}

TEST_F(SharedMemoryTest, AfterTheCreatorFreesANewAttachFailsButAnOldOneKeepsItsMapping) {
  const std::string name = UniqueName("a");
  CSharedMemory creator, reader, late;
  ASSERT_TRUE(creator.InitSharedMemory(name, true, 32));
  ASSERT_TRUE(reader.InitSharedMemory(name, false, 32));
  std::memcpy(creator.GetBuffer(), "kept", 5);
  creator.FreeSharedMemory();

  EXPECT_FALSE(late.InitSharedMemory(name, false, 32));
  EXPECT_FALSE(late.IsInited());
  EXPECT_STREQ(static_cast<const char*>(reader.GetBuffer()), "kept");
}

TEST_F(SharedMemoryTest, AttachingToAMissingNameFails) {
  CSharedMemory memory;
  EXPECT_FALSE(memory.InitSharedMemory(UniqueName("a"), false, 32));
  EXPECT_FALSE(memory.IsInited());
  EXPECT_EQ(memory.GetName(), "");
}

TEST_F(SharedMemoryTest, CreateOnAnExistingNameAttachesWithoutOwning) {
  const std::string name = UniqueName("a");
  CSharedMemory creator, second;
  ASSERT_TRUE(creator.InitSharedMemory(name, true, 128));
  ASSERT_TRUE(second.InitSharedMemory(name, true, 128));
  EXPECT_FALSE(second.IsOwner());
  static_cast<char*>(second.GetBuffer())[0] = 'x';
  EXPECT_EQ(static_cast<char*>(creator.GetBuffer())[0], 'x');

  second.FreeSharedMemory();
  EXPECT_TRUE(SegmentExists(name));
  EXPECT_EQ(static_cast<char*>(creator.GetBuffer())[0], 'x');
}

// A smaller request never shrinks the segment under its other users, and a
// larger one than the segment holds is refused rather than mapped past its end.
TEST_F(SharedMemoryTest, AttachNeverShrinksAndRefusesMoreThanTheSegmentHolds) {
  const std::string name = UniqueName("a");
  CSharedMemory creator, small, large, largeCreate;
  ASSERT_TRUE(creator.InitSharedMemory(name, true, 8192));
  ASSERT_TRUE(small.InitSharedMemory(name, false, 16));
  ASSERT_TRUE(largeCreate.InitSharedMemory(name, true, 16));
  EXPECT_EQ(small.GetCurrentSize(), 16u);
  static_cast<char*>(creator.GetBuffer())[8191] = 'z';  // still inside the segment
  EXPECT_FALSE(large.InitSharedMemory(name, false, 8193));
  EXPECT_FALSE(largeCreate.InitSharedMemory(name, true, 8193));

  struct stat st {};
  ASSERT_EQ(stat(("/dev/shm/" + CSharedMemory::SystemName(name)).c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 8192);
}

TEST_F(SharedMemoryTest, ZeroSizeFailsAndLeavesNothingBehind) {
  CSharedMemory memory;
  EXPECT_FALSE(memory.InitSharedMemory(UniqueName("a"), true, 0));
  EXPECT_FALSE(memory.IsInited());
}

TEST_F(SharedMemoryTest, InitReleasesWhatTheObjectHeld) {
  const std::string first = UniqueName("a");
  const std::string second = UniqueName("b");
  CSharedMemory memory;
  ASSERT_TRUE(memory.InitSharedMemory(first, true, 64));
  ASSERT_TRUE(memory.InitSharedMemory(second, true, 64));
  EXPECT_FALSE(SegmentExists(first));
  EXPECT_TRUE(SegmentExists(second));
  EXPECT_EQ(memory.GetName(), second);
}

TEST_F(SharedMemoryTest, ResizeToAFittingSizeKeepsTheMapping) {
  CSharedMemory memory;
  ASSERT_TRUE(memory.InitSharedMemory(UniqueName("a"), true, 256));
  void* before = memory.GetBuffer();
  static_cast<char*>(before)[0] = 'k';
  for (unsigned size : {256u, 100u, 0u}) {
    EXPECT_TRUE(memory.ResizeBuffer(size)) << size;
    EXPECT_EQ(memory.GetBuffer(), before);
    EXPECT_EQ(memory.GetCurrentSize(), 256u);
  }
  EXPECT_EQ(static_cast<char*>(memory.GetBuffer())[0], 'k');
}

TEST_F(SharedMemoryTest, ResizeToALargerSizeReplacesTheSegment) {
  const std::string name = UniqueName("a");
  CSharedMemory memory, peer;
  ASSERT_TRUE(memory.InitSharedMemory(name, true, 256));
  ASSERT_TRUE(peer.InitSharedMemory(name, false, 256));
  static_cast<char*>(memory.GetBuffer())[0] = 'o';

  ASSERT_TRUE(memory.ResizeBuffer(1 << 16));
  EXPECT_TRUE(memory.IsOwner());
  EXPECT_EQ(memory.GetName(), name);
  EXPECT_EQ(memory.GetCurrentSize(), 1u << 16);
  EXPECT_EQ(static_cast<char*>(memory.GetBuffer())[0], 0);  // a fresh segment
  static_cast<char*>(memory.GetBuffer())[(1 << 16) - 1] = 'n';
  // The peer keeps the old segment.
  EXPECT_EQ(static_cast<char*>(peer.GetBuffer())[0], 'o');
}

TEST_F(SharedMemoryTest, DestructionUnlinksOnlyForTheOwner) {
  const std::string name = UniqueName("a");
  {
    CSharedMemory creator;
    ASSERT_TRUE(creator.InitSharedMemory(name, true, 64));
    { CSharedMemory reader; ASSERT_TRUE(reader.InitSharedMemory(name, false, 64)); }
    EXPECT_TRUE(SegmentExists(name));
  }
  EXPECT_FALSE(SegmentExists(name));
}

}  // namespace
