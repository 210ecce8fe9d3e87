// Premiere Pro calls the plug-in from several threads at once; the plug-in
// runs its parameter, event, render and arbitrary-data commands one at a
// time there, and only there. Real threads send the commands; the host's
// watcher sees how many of them are inside the plug-in's handle calls at
// once: a thread that gets there waits for a second one to arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/AfterEffects/AETestSupport.h"

namespace AETest {
namespace {

constexpr int kThreads = 2;
// How long a thread inside the plug-in waits for another to arrive; a
// serialised plug-in makes each one wait this long.
constexpr auto kMeetingWait = std::chrono::milliseconds(1500);

// Counts the threads inside one callback at once.
class Meeting {
 public:
  void Enter() {
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_inside;
    m_most = std::max(m_most, m_inside);
    m_arrived.notify_all();
    m_arrived.wait_for(lock, kMeetingWait, [this] { return m_most >= 2; });
    --m_inside;
  }
  int Most() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_most;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  int m_inside = 0;
  int m_most = 0;
};

struct LockCase {
  const char* name;
  Application application;
  PF_Cmd cmd;
  int mostInside;
};

void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }

const LockCase kCases[] = {
    {"arbitrary data in Premiere Pro", Application::PremierePro, PF_Cmd_ARBITRARY_CALLBACK, 1},
    {"changed parameters in Premiere Pro", Application::PremierePro, PF_Cmd_USER_CHANGED_PARAM, 1},
    {"arbitrary data in After Effects", Application::AfterEffects, PF_Cmd_ARBITRARY_CALLBACK, 2},
    {"changed parameters in Premiere Elements", Application::PremiereElements, PF_Cmd_USER_CHANGED_PARAM, 2},
};

class PremiereProLockTest : public ::testing::TestWithParam<LockCase> {};

TEST_P(PremiereProLockTest, CommandsRunOneAtATimeOnlyInPremierePro) {
  const LockCase& c = GetParam();
  ScratchHome home;
  Meeting meeting;
  // Both commands call back into the host inside the plug-in: a new default
  // value for an arbitrary copy, a changed pop-up through PF_UpdateParamUI.
  const std::string watched = c.cmd == PF_Cmd_ARBITRARY_CALLBACK ? "host_new_handle" : "PF_UpdateParamUI";
  HostConfig config = ConfigFor(c.application);
  bool watching = false;
  config.onCallback = [&](const std::string& name) {
    if (watching && name == watched) meeting.Enter();
  };
  Applied applied = Apply(LayoutFolder(), kEveryType, config);
  ASSERT_EQ(applied.applyError, PF_Err_NONE);
  // A value of the first preset, so that every change resets the pop-up.
  ASSERT_EQ(applied.instance->ChoosePopup(2, 1), PF_Err_NONE);
  const int amount = PositionOf(applied.instance->Params(), "Amount");
  watching = true;

  std::vector<std::thread> threads;
  std::vector<PF_Err> results(kThreads, -1);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (c.cmd == PF_Cmd_ARBITRARY_CALLBACK) {
        results[static_cast<size_t>(t)] = applied.instance->Arbitrary(PF_Arbitrary_COPY_FUNC).err;
      } else {
        PF_UserChangedParamExtra extra{amount};
        results[static_cast<size_t>(t)] = applied.instance->Command(PF_Cmd_USER_CHANGED_PARAM, &extra).err;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  watching = false;
  EXPECT_EQ(meeting.Most(), c.mostInside);
  EXPECT_EQ(results, std::vector<PF_Err>(kThreads, PF_Err_NONE));
  EXPECT_EQ(applied.host->Violations(), std::vector<std::string>());
}

INSTANTIATE_TEST_SUITE_P(Editors, PremiereProLockTest, ::testing::ValuesIn(kCases), CaseName<LockCase>);

}  // namespace
}  // namespace AETest
