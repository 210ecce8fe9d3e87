// Starting an application bundle detached from the caller.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Common/LaunchApplication.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Support/ScratchFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::vector<std::string> ReadLines(const fs::path& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// A scratch folder with a "Fake.app" bundle whose program reports how it was
// started into files beside it.
class LaunchApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(m_app / "Contents" / "Linux"); }

  void WritePlist(const std::string& executable) {
    std::ofstream(m_app / "Contents" / "Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict>\n"
           "<key>CFBundleExecutable</key><string>" << executable << "</string>\n"
           "<key>CFBundleIdentifier</key><string>com.corvane.fake</string>\n"
           "<key>CFBundleName</key><string>Fake</string>\n"
           "<key>CFBundleShortVersionString</key><string>1.0</string>\n"
           "</dict></plist>\n";
  }

  // The program: writes its arguments, the targets of its standard input and
  // output, its session and parent ids, then a marker that it is done.
  void WriteProgram(bool executable) {
    const fs::path program = m_app / "Contents" / "Linux" / "Fake";
    const std::string out = (m_dir / "report").string();
    std::ofstream(program) << "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << ".args'\n"
                              "in=$(readlink /proc/$$/fd/0); out=$(readlink /proc/$$/fd/1)\n"
                              "echo \"$in\" > '" << out << ".stdin'\n"
                              "echo \"$out\" > '" << out << ".stdout'\n"
                              "cut -d' ' -f4 /proc/$$/stat > '" << out << ".ppid'\n"
                              "cut -d' ' -f6 /proc/$$/stat > '" << out << ".sid'\n"
                              "touch '" << out << ".done'\n";
    fs::permissions(program, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
  }

  fs::path Report(const char* extension) const { return m_dir / (std::string("report.") + extension); }
  bool WaitForReport() const {
    return ClientTest::WaitUntil([&] { return fs::exists(Report("done")); }, 10s);
  }
  QXString AppPath() const { return QXString(m_app.c_str()); }

  TestSupport::ScratchFolder m_scratch{"corvane-launch"};
  const fs::path m_dir = m_scratch.Path();
  const fs::path m_app = m_dir / "Fake.app";
};

TEST_F(LaunchApplicationTest, StartsTheBundleProgramDetachedWithItsArguments) {
  WritePlist("Fake");
  WriteProgram(true);
  ASSERT_TRUE(Common::LaunchApplication(AppPath(), {"-SERVERPORT", "40070", "", "two words", "-PROCESSID"}));
  ASSERT_TRUE(WaitForReport());

  // Empty arguments are left out; one with a blank arrives in double quotes.
  EXPECT_EQ(ReadLines(Report("args")),
            (std::vector<std::string>{"-SERVERPORT", "40070", "\"two words\"", "-PROCESSID"}));
  EXPECT_EQ(ReadText(Report("stdin")), "/dev/null\n");
  EXPECT_EQ(ReadText(Report("stdout")), "/dev/null\n");
  // A grandchild in a session of its own: not our child, not our session.
  EXPECT_NE(std::stol(ReadText(Report("ppid"))), static_cast<long>(getpid()));
  EXPECT_NE(std::stol(ReadText(Report("sid"))), static_cast<long>(getsid(0)));
}

TEST_F(LaunchApplicationTest, TheProgramGetsNullStandardStreamsAndNoOtherDescriptorAndItsIdIsTold) {
  // A descriptor without close-on-exec, as a library of the caller may leave.
  const int stray = open("/dev/zero", O_RDONLY);
  ASSERT_GE(stray, 3);
  WritePlist("Fake");
  fs::copy_file(DESCRIPTOR_REPORT_PROGRAM, m_app / "Contents" / "Linux" / "Fake");
  pid_t launched = -1;
  const bool started = Common::LaunchApplication(AppPath(), {QXString(Report("fds").c_str())}, &launched);
  close(stray);
  ASSERT_TRUE(started);
  EXPECT_GT(launched, 0);
  ASSERT_TRUE(ClientTest::WaitUntil([&] { return !ReadText(Report("fds")).empty(); }, 10s));
  // The caller's error output in particular: a caller that reads it through
  // a pipe would wait for as long as the program runs.
  EXPECT_EQ(ReadLines(Report("fds")),
            (std::vector<std::string>{"0 /dev/null", "1 /dev/null", "2 /dev/null"}));
}

TEST_F(LaunchApplicationTest, RefusesWhatCannotBeStarted) {
  EXPECT_FALSE(Common::LaunchApplication(QXString(), {}));
  EXPECT_FALSE(Common::LaunchApplication(QXString((m_dir / "Missing.app").c_str()), {}));
  // No Info.plist yet.
  WriteProgram(true);
  EXPECT_FALSE(Common::LaunchApplication(AppPath(), {}));
  // Info.plist naming a program that is not there.
  WritePlist("Absent");
  EXPECT_FALSE(Common::LaunchApplication(AppPath(), {}));
  // A program without the executable bit.
  WritePlist("Fake");
  WriteProgram(false);
  EXPECT_FALSE(Common::LaunchApplication(AppPath(), {}));
  EXPECT_FALSE(fs::exists(Report("done")));
}

TEST_F(LaunchApplicationTest, RefusesAProgramThatCannotBeExecuted) {
  // Executable bit set, but not a program the system can run.
  WritePlist("Fake");
  const fs::path program = m_app / "Contents" / "Linux" / "Fake";
  std::ofstream(program) << "not a program";
  fs::permissions(program, fs::perms::owner_all);
  EXPECT_FALSE(Common::LaunchApplication(AppPath(), {}));
}

}  // namespace
