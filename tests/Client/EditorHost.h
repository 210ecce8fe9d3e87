// An editor as the out-of-process tests see it: it loads the plug-in manager
// from the install root, creates effects of the "Transitions" family in
// process or as their " [OOP]" variant, and renders them with the
// command-line host's host object (parameters, frames at other times, GL).
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "Common/ComSupport.h"
#include "Common/Posix/LibLinkPosix.h"
#include "Tools/Picture.h"
#include "Tools/ToolHost.h"

namespace ClientTest {

inline constexpr char kFamily[] = "Transitions";
inline constexpr char kOutOfProcessFamily[] = "Transitions [OOP]";

// Frames at other times: a picture per frame number, counted per request.
class ClipFrames final : public Tools::FrameSource {
 public:
  ClipFrames(int width, int height) : m_width(width), m_height(height) {}
  Tools::Picture* FrameAt(const RenderInfo& when) override;

  std::atomic<int> requests{0};
  std::atomic<bool> askedOnAnotherThread{false};
  std::thread::id renderThread;

 private:
  int m_width;
  int m_height;
  std::map<int, Tools::Picture> m_frames;
};

class EditorHost {
 public:
  // Loads the manager; Loaded() tells whether it worked.
  EditorHost();
  ~EditorHost();

  bool Loaded() const { return m_link.IsLoaded(); }
  IZoetra2* Manager() const { return m_link.GetManager(); }
  Tools::ToolHost* Host() const { return m_host.Get(); }

  ComSmartPtr<IVideoEffect> Create(const char* family, unsigned int id);
  // The host answers the effect's parameter defaults.
  void UseDefaults(IVideoEffect* effect);

  // Renders A to B at `progress` into `out` through the effect's Render.
  bool Render(IVideoEffect* effect, Tools::Picture& a, Tools::Picture& b, Tools::Picture& out, double progress);
  // Renders on the GPU in this process (the reference of a remote render).
  bool RenderOnGpu(IVideoEffect* effect, Tools::Picture& a, Tools::Picture& b, Tools::Picture& out,
                   double progress);

  // Releases the host and the manager (and through it the client bundle's creator).
  void Release();

 private:
  CLibLink m_link;
  ComSmartPtr<Tools::ToolHost> m_host;
};

// The largest difference of one channel between two pictures of the same
// size, in 8-bit steps.
int MaxDifference(const Tools::Picture& a, const Tools::Picture& b);

}  // namespace ClientTest
