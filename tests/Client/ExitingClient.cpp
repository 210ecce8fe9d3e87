// A client that renders one frame out of process and then exits without
// releasing its effect or the plug-in manager (a plain exit: no destructor of
// its objects runs). Exit status 0 when the frame
// was rendered while a server of this process was running.
#include <unistd.h>

#include <cstdlib>

#include "Tools/TestPattern.h"
#include "tests/Client/ClientTestSupport.h"
#include "tests/Client/EditorHost.h"

int main() {
  auto* editor = new ClientTest::EditorHost();  // deliberately never released
  if (!editor->Loaded()) return 1;
  ComSmartPtr<IVideoEffect> proxy = editor->Create(ClientTest::kOutOfProcessFamily, 0);
  if (!proxy) return 1;
  editor->UseDefaults(proxy.Get());
  Tools::Picture a = Tools::DrawPattern(Tools::PatternKind::kBars, 64, 48);
  Tools::Picture b = Tools::DrawPattern(Tools::PatternKind::kRings, 64, 48);
  Tools::Picture out(64, 48, false);
  const bool rendered = editor->Render(proxy.Get(), a, b, out, 0.5);
  const bool served = !ClientTest::TarrowProcesses(getpid()).empty();
  proxy.Detach();
  std::exit(rendered && served ? 0 : 2);
}
