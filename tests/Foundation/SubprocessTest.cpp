// Running programs with an argument vector.
#include <gtest/gtest.h>

#include <string>

#include "Platform/Subprocess.h"

namespace {

TEST(SubprocessTest, AnswersTheExitStatus) {
  EXPECT_EQ(Platform::RunProcess({"true"}), 0);
  EXPECT_EQ(Platform::RunProcess({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(Platform::RunProcess({"sh", "-c", "kill -9 $$"}), 128 + 9);
  EXPECT_TRUE(Platform::RunCommand({"true"}));
  EXPECT_FALSE(Platform::RunCommand({"false"}));
}

TEST(SubprocessTest, ProgramsThatCannotStartAnswerNothing) {
  EXPECT_FALSE(Platform::RunProcess({}));
  EXPECT_FALSE(Platform::RunProcess({""}));
  EXPECT_FALSE(Platform::RunProcess({"/nonexistent/program"}));
  EXPECT_FALSE(Platform::RunProcess({"corvane-no-such-program"}));
}

TEST(SubprocessTest, ArgumentsReachTheProgramUntouched) {
  std::string output;
  Platform::SubprocessOptions capture;
  capture.captureOutput = true;
  const std::string hostile = "a \"b\" 'c' $HOME `id` \\ ; | > -n";
  EXPECT_EQ(Platform::RunProcess({"printf", "%s|%s", hostile, ""}, capture, &output), 0);
  EXPECT_EQ(output, hostile + "|");
}

TEST(SubprocessTest, CapturesLargeOutputAndDiscardsErrors) {
  std::string output;
  Platform::SubprocessOptions options;
  options.captureOutput = true;
  options.discardErrors = true;
  EXPECT_EQ(Platform::RunProcess({"sh", "-c", "head -c 300000 /dev/zero; echo oops >&2"}, options, &output), 0);
  EXPECT_EQ(output.size(), 300000u);
}

}  // namespace
