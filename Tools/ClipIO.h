// ClipIO: video clips through the ffmpeg programs. ffprobe tells a clip's size
// and frame rate; ffmpeg decodes a clip into raw B, G, R, A frames on a pipe
// (ClipReader) and encodes raw frames from a pipe into a file (ClipWriter),
// which goes to a temporary name and replaces the target only when complete.
// Programs are started with an argument vector: no file name is ever seen by
// a shell, and file names are passed as "file:" URLs so that none is taken
// for an option or a protocol.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/PipedProcess.h"
#include "Tools/PendingFile.h"
#include "Tools/Picture.h"
#include "Tools/Status.h"

namespace Tools {

struct ClipInfo {
  int width = 0;
  int height = 0;
  std::string rate;  // frame rate as ffmpeg writes it ("30000/1001")
  double fps = 0;    // the same as a number
};

// Whether the ffmpeg and ffprobe programs can be run.
bool HaveFfmpeg();

// Size and frame rate of the first video stream of `path`.
Status ProbeClip(const std::string& path, ClipInfo& info);

class ClipReader {
 public:
  // Decodes `path`, whose first video stream is `info`; with a non-empty
  // `rate` its frames are retimed to that rate.
  Status Open(const std::string& path, const ClipInfo& info, const std::string& rate = std::string());
  // The next frame (8-bit); false at the end of the clip.
  bool Next(Picture& frame);
  // After the last frame: whether ffmpeg decoded the clip without an error,
  // and at least one frame of it.
  Status Close();

 private:
  std::string m_path;
  ClipInfo m_info;
  std::unique_ptr<Platform::PipedProcess> m_decoder;
  int m_frames = 0;  // read so far
};

class ClipWriter {
 public:
  // Encodes `width` x `height` frames at `rate` into `path`; ffmpeg chooses the
  // container and codec by the extension.
  Status Open(const std::string& path, int width, int height, const std::string& rate);
  Status Write(const Picture& frame);
  // Finishes the file and moves it into place.
  Status Close();

 private:
  // The error for an encoder that ended with `status`.
  Status Failed(std::optional<int> status) const;

  std::unique_ptr<PendingFile> m_file;
  std::unique_ptr<Platform::PipedProcess> m_encoder;
  int m_width = 0;
  int m_height = 0;
};

}  // namespace Tools
