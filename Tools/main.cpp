// transitions: a command-line host that puts a transition effect between two
// pictures or two clips through the plug-in manager, as the editor plug-ins do.
#include <cstdio>
#include <new>

#include "Common/Posix/LibLinkPosix.h"
#include "Platform/InstallPaths.h"
#include "Tools/Bench.h"
#include "Tools/CommandLine.h"
#include "Tools/EffectListing.h"
#include "Tools/Gallery.h"
#include "Tools/PngIO.h"
#include "Tools/RenderCommand.h"
#include "Tools/TestPattern.h"
#include "Tools/ToolHost.h"

namespace Tools {
namespace {

// Loads Zoetra.bundle from the shared folder and introduces this host to it.
Status LoadManager(CLibLink& link) {
  const std::string path = Platform::SharedFolder() + "/Zoetra.bundle";
  if (!link.Load(QXString(path.c_str()))) return Status::Error("cannot load the plug-in manager " + path);
  const HostInfoEx info = ToolHostInfoEx();
  link.GetManager()->SetHostInformation(&info);
  return Status::Ok();
}

Status RunList(const Options& options, CLibLink& link) {
  // The report comes first: it tells why a family may have no effects.
  if (options.verbose) std::fputs((LibraryReport(link.GetManager()) + "\n").c_str(), stdout);
  const EffectCatalog catalog(link.GetManager(), options.family);
  const std::vector<EffectDescription> effects = catalog.All();
  if (effects.empty()) return Status::Error("the plug-in manager has no effects in family " + options.family);
  for (const EffectDescription& effect : effects) std::fputs(ListEntry(effect).c_str(), stdout);
  return Status::Ok();
}

Status RunInfo(const Options& options, CLibLink& link) {
  const EffectCatalog catalog(link.GetManager(), options.family);
  EffectDescription effect;
  Status status = catalog.Find(options.effects.front(), effect);
  if (status.ok()) std::fputs(InfoText(effect, options.family).c_str(), stdout);
  return status;
}

Status RunSample(const Options& options) {
  if (!HasPngExtension(options.out)) return Status::Error("the sample must be a .png file");
  const PatternKind kind = options.pattern == "rings" ? PatternKind::kRings : PatternKind::kBars;
  Status status = WritePng(options.out, DrawPattern(kind, options.width, options.height));
  if (status.ok()) std::printf("wrote %s\n", options.out.c_str());
  return status;
}

Status Run(const Options& options) {
  if (options.command == Command::kHelp) {
    std::fputs(UsageText().c_str(), stdout);
    return Status::Ok();
  }
  if (options.command == Command::kSample) return RunSample(options);
  CLibLink link;
  Status status = LoadManager(link);
  if (!status.ok()) return status;
  switch (options.command) {
    case Command::kList:
      return RunList(options, link);
    case Command::kInfo:
      return RunInfo(options, link);
    case Command::kRender:
      return RunRender(options, link);
    case Command::kBench:
      return RunBench(options, link);
    case Command::kGallery:
      return RunGallery(options, link);
    default:
      return Status::Ok();
  }
}

}  // namespace
}  // namespace Tools

int main(int argc, char** argv) {
  Tools::Options options;
  Tools::Status status = Tools::ParseCommandLine(argc, argv, options);
  try {
    if (status.ok()) status = Tools::Run(options);
  } catch (const std::bad_alloc&) {
    status = Tools::Status::Error("not enough memory for this render");
  }
  std::fflush(stdout);
  if (!status.ok()) {
    std::fprintf(stderr, "transitions: %s\n", status.message().c_str());
    return 1;
  }
  return 0;
}
