// PendingFile: an output written under a temporary name in the folder of its
// final path and renamed into place only when complete, so that a failed or
// interrupted run never leaves a half-written file under the final name. A
// signal that ends the program (SIGINT, SIGTERM, SIGHUP; see
// Platform/SignalCleanup.h) first stops the program writing each temporary
// file, if one was named, then removes the file.
#pragma once

#include <sys/types.h>

#include <string>

#include "Tools/Status.h"

namespace Tools {

class PendingFile {
 public:
  // The temporary name keeps the final name's extension (programs such as
  // ffmpeg choose the file format by it).
  explicit PendingFile(std::string finalPath);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  // Removes the temporary file unless it was committed.
  ~PendingFile();

  const std::string& TempPath() const { return m_temp; }
  // Names the child process that writes the temporary file (such as an
  // encoder), to be killed and reaped by a signal before the file is removed.
  void SetWriter(pid_t writer);
  const std::string& FinalPath() const { return m_final; }
  // Renames the temporary file to the final path.
  Status Commit();

 private:
  std::string m_final;
  std::string m_temp;
  bool m_committed = false;
  int m_signalSlot = -1;  // slot of the signal clean-up list, -1 when none
};

}  // namespace Tools
