// Ownership, order and dump of byte buffers, and the two small containers.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Common/QXMemoryBuffer.h"
#include "Common/SimpleList.h"
#include "Common/Vector.h"

namespace {

QXMemoryBuffer Bytes(std::vector<signed char> bytes) {
  QXMemoryBuffer buffer;
  buffer.init(bytes.data(), bytes.size());
  return buffer;
}

TEST(QXMemoryBufferTest, CopiesAreDeep) {
  QXMemoryBuffer a = Bytes({1, 2, 3});
  QXMemoryBuffer b(a);
  b.data[0] = 9;
  EXPECT_EQ(a.data[0], 1);
  QXMemoryBuffer c;
  c = a;
  EXPECT_NE(c.data, a.data);
  EXPECT_EQ(c.size, 3u);
  QXMemoryBuffer& alias = a;
  a = alias;
  EXPECT_EQ(a.size, 3u);
  EXPECT_EQ(a.data[2], 3);
}

TEST(QXMemoryBufferTest, InitEmptyCases) {
  QXMemoryBuffer buffer = Bytes({1});
  buffer.init(nullptr, 4);
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 0u);
  buffer.init(size_t{16});
  EXPECT_NE(buffer.data, nullptr);
  EXPECT_EQ(buffer.size, 16u);
  buffer.init(size_t{0});
  EXPECT_EQ(buffer.size, 0u);
}

TEST(QXMemoryBufferTest, Order) {
  EXPECT_TRUE(QXMemoryBuffer() < Bytes({1}));
  EXPECT_FALSE(Bytes({1}) < QXMemoryBuffer());
  EXPECT_FALSE(QXMemoryBuffer() < QXMemoryBuffer());
  EXPECT_TRUE(Bytes({1}) < Bytes({1, 0}));
  EXPECT_FALSE(Bytes({1, 0}) < Bytes({1}));
  EXPECT_TRUE(Bytes({-1}) < Bytes({1}));
  EXPECT_TRUE(Bytes({1, 2}) < Bytes({1, 3, 0}));
  std::map<QXMemoryBuffer, int> keyed;
  keyed[Bytes({5})] = 1;
  keyed[Bytes({5})] = 2;
  keyed[Bytes({-5})] = 3;
  EXPECT_EQ(keyed.size(), 2u);
  EXPECT_EQ(keyed.begin()->second, 3);
}

TEST(QXMemoryBufferTest, ShowContent) {
  EXPECT_EQ(Bytes({0, 1, -1}).ShowContent(20), "[   ,   1,  -1]");
  EXPECT_EQ(Bytes({0, 1, -1}).ShowContent(2), "[   ,   1]");
  EXPECT_EQ(Bytes({100, -128}).ShowContent(20), "[100, -128]");
  EXPECT_EQ(Bytes({7}).ShowContent(0), "[");
  EXPECT_EQ(QXMemoryBuffer().ShowContent(20), "[");
}

TEST(VectorTest, AddAppendsCopies) {
  Vector<int> values;
  int x = 1;
  values.add(x);
  x = 2;
  values.add(x);
  EXPECT_EQ(values, (std::vector<int>{1, 2}));
}

std::vector<int> Forward(const SimpleList<int>& list) {
  std::vector<int> values;
  for (auto* node = list.Head(); node != nullptr; node = node->next) values.push_back(node->value);
  return values;
}

std::vector<int> Backward(const SimpleList<int>& list) {
  std::vector<int> values;
  for (auto* node = list.Tail(); node != nullptr; node = node->prev) values.insert(values.begin(), node->value);
  return values;
}

TEST(SimpleListTest, RemoveKeepsBothDirectionsLinked) {
  SimpleList<int> list;
  for (int i = 0; i < 5; ++i) list.add(i);
  list.remove(2);
  list.remove(0);
  list.remove(2);
  list.remove(7);
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_EQ(Forward(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(Backward(list), (std::vector<int>{1, 3}));
  EXPECT_EQ(list.Tail()->next, nullptr);
  list.remove(1);
  list.remove(0);
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
  list.add(8);
  EXPECT_EQ(Forward(list), (std::vector<int>{8}));
  list.clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.Head(), nullptr);
}

}  // namespace
