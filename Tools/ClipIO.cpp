#include "Tools/ClipIO.h"

#include <cstdlib>
#include <sstream>

#include "Platform/Subprocess.h"

namespace Tools {

namespace {

// File names reach ffmpeg as "file:" URLs: a name that starts with "-" or
// holds a protocol prefix is then still only a file.
std::string FileUrl(const std::string& path) { return "file:" + path; }

double RateValue(const std::string& rate) {
  const size_t slash = rate.find('/');
  const double top = std::atof(rate.substr(0, slash).c_str());
  const double bottom = slash == std::string::npos ? 1.0 : std::atof(rate.substr(slash + 1).c_str());
  return bottom > 0 ? top / bottom : 0.0;
}

// Whether the program's exit status says a signal ended it: 128 + the signal
// number, or 255, which ffmpeg answers when it stops on SIGINT or SIGTERM.
bool Interrupted(std::optional<int> status) { return status && *status >= 128; }

// Why the encoder of `file` failed, in the user's terms. ffmpeg names the
// temporary file, which the user never gave, first in its last line.
std::string EncoderProblem(std::optional<int> status, const Platform::PipedProcess& encoder,
                           const PendingFile& file) {
  if (Interrupted(status)) return "the encoder was interrupted";
  std::string detail = encoder.LastErrorLine();
  const std::string temporary = FileUrl(file.TempPath()) + ": ";
  if (detail.rfind(temporary, 0) == 0) {
    detail.erase(0, temporary.size());
    if (detail == "Invalid argument") {
      const size_t dot = file.FinalPath().rfind('.');
      return "ffmpeg knows no video format for the extension " +
             (dot == std::string::npos ? std::string("(none)") : file.FinalPath().substr(dot));
    }
  }
  return detail.empty() ? "the encoder failed (exit status " + std::to_string(status.value_or(-1)) + ")" : detail;
}

}  // namespace

bool HaveFfmpeg() {
  Platform::SubprocessOptions quiet;
  quiet.captureOutput = true;
  quiet.discardErrors = true;
  std::string ignored;
  auto ffmpeg = Platform::RunProcess({"ffmpeg", "-version"}, quiet, &ignored);
  auto ffprobe = Platform::RunProcess({"ffprobe", "-version"}, quiet, &ignored);
  return ffmpeg == 0 && ffprobe == 0;
}

Status ProbeClip(const std::string& path, ClipInfo& info) {
  Platform::SubprocessOptions options;
  options.captureOutput = true;
  options.discardErrors = true;
  std::string output;
  auto status = Platform::RunProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                      "stream=width,height,r_frame_rate", "-of", "default=noprint_wrappers=1",
                                      FileUrl(path)},
                                     options, &output);
  if (!status) return Status::Error("cannot read " + path + ": the ffprobe program is not installed");
  ClipInfo result;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (key == "width") result.width = std::atoi(value.c_str());
    else if (key == "height") result.height = std::atoi(value.c_str());
    else if (key == "r_frame_rate") result.rate = value;
  }
  result.fps = RateValue(result.rate);
  if (*status != 0 || result.width <= 0 || result.height <= 0 || result.width > 16384 || result.height > 16384 ||
      result.fps <= 0) {
    return Status::Error("cannot read " + path + ": not a picture or a video clip");
  }
  info = result;
  return Status::Ok();
}

Status ClipReader::Open(const std::string& path, const ClipInfo& info, const std::string& rate) {
  m_path = path;
  m_info = info;
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error",
                                   "-i",     FileUrl(path), "-map",     "0:v:0"};
  if (!rate.empty()) argv.insert(argv.end(), {"-vf", "fps=" + rate});
  argv.insert(argv.end(), {"-f", "rawvideo", "-pix_fmt", "bgra", "pipe:1"});
  std::string error;
  m_decoder = Platform::PipedProcess::Start(argv, Platform::PipedProcess::Pipe::kReadOutput, &error);
  if (!m_decoder) return Status::Error("cannot read " + path + ": " + error);
  return Status::Ok();
}

bool ClipReader::Next(Picture& frame) {
  if (!m_decoder) return false;
  if (frame.Width() != m_info.width || frame.Height() != m_info.height || frame.IsFloat()) {
    frame = Picture(m_info.width, m_info.height, false);
  }
  const bool read = frame.ByteSize() > 0 && m_decoder->Read(frame.Data(), frame.ByteSize()) == frame.ByteSize();
  if (read) ++m_frames;
  return read;
}

Status ClipReader::Close() {
  if (!m_decoder) return Status::Ok();
  const std::optional<int> status = m_decoder->Finish();
  m_decoder.reset();
  // ffmpeg's own words name its internals ("Error marking filters as
  // finished", "stream 0, offset 0x3937: partial file"); the user is told
  // what became of the clip instead.
  if (Interrupted(status)) return Status::Error("cannot read " + m_path + ": the decoder was interrupted");
  if (m_frames == 0) return Status::Error("cannot read " + m_path + ": none of its frames can be decoded");
  if (status != 0) {
    return Status::Error("cannot read " + m_path + ": the clip is damaged after frame " + std::to_string(m_frames));
  }
  return Status::Ok();
}

Status ClipWriter::Open(const std::string& path, int width, int height, const std::string& rate) {
  m_width = width;
  m_height = height;
  m_file = std::make_unique<PendingFile>(path);
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "rawvideo",
                                   "-pix_fmt", "bgra", "-s", size, "-framerate", rate, "-i", "pipe:0"};
  // The most widely playable sampling, which needs even sides.
  if (width % 2 == 0 && height % 2 == 0) argv.insert(argv.end(), {"-pix_fmt", "yuv420p"});
  argv.insert(argv.end(), {"-y", FileUrl(m_file->TempPath())});
  std::string error;
  m_encoder = Platform::PipedProcess::Start(argv, Platform::PipedProcess::Pipe::kWriteInput, &error);
  if (!m_encoder) return Status::Error("cannot write " + path + ": " + error);
  m_file->SetWriter(m_encoder->Pid());
  return Status::Ok();
}

Status ClipWriter::Write(const Picture& frame) {
  if (!m_encoder) return Status::Error("the clip writer is not open");
  if (frame.Width() != m_width || frame.Height() != m_height || frame.IsFloat()) {
    return Status::Error("a frame for " + m_file->FinalPath() + " has the wrong size or format");
  }
  if (!m_encoder->Write(frame.Data(), frame.ByteSize())) return Failed(m_encoder->Finish());
  return Status::Ok();
}

Status ClipWriter::Close() {
  if (!m_encoder) return Status::Error("the clip writer is not open");
  std::optional<int> status = m_encoder->Finish();
  if (status != 0) return Failed(status);
  m_encoder.reset();
  return m_file->Commit();
}

Status ClipWriter::Failed(std::optional<int> status) const {
  return Status::Error("cannot write " + m_file->FinalPath() + ": " + EncoderProblem(status, *m_encoder, *m_file));
}

}  // namespace Tools
