#include "tests/MLT/MeltFixture.h"

#include <cmath>

namespace MeltTest {

void MeltFixture::SetUp() {
  ASSERT_TRUE(m_folder.Ok());
  ASSERT_TRUE(WriteProfile(m_folder.File("profile")));
  ASSERT_TRUE(MakeClip(m_folder.File("a"), "testsrc", kAFrames));
  ASSERT_TRUE(MakeClip(m_folder.File("b"), "testsrc2", kBFrames));
}

MeltResult MeltFixture::Mix(const std::string& service, const std::vector<std::string>& properties,
                            const std::vector<std::string>& env, const std::string& b, int bFrames) {
  std::vector<std::string> args = {"-silent", "-profile", m_folder.File("profile"), m_folder.File("a.mkv"),
                                   m_folder.File(b + ".mkv"), "-mix", std::to_string(kMixFrames), "-mixer", service};
  args.insert(args.end(), properties.begin(), properties.end());
  // Two rendering threads, as editors render, and no frame dropped.
  args.insert(args.end(), {"-consumer", "avformat:" + m_folder.File("out_%02d.png"), "vcodec=png", "pix_fmt=rgba",
                           "real_time=-2"});
  return RunMelt(args, env, FramePath(m_folder.File("out"), kFirstMixFrame + bFrames - 1));
}

Tools::Picture MeltFixture::Output(int frame) const { return LoadPicture(FramePath(m_folder.File("out"), frame)); }

Tools::Picture MeltFixture::AFrame(int frame) const { return LoadPicture(FramePath(m_folder.File("a"), frame)); }

Tools::Picture MeltFixture::BFrame(int frame) const { return LoadPicture(FramePath(m_folder.File("b"), frame)); }

Tools::Picture MeltFixture::Reference(const std::string& effect, int index,
                                      const std::vector<std::string>& arguments) const {
  const std::string out = m_folder.File("reference_" + std::to_string(index) + ".png");
  if (!RenderReference(effect, FramePath(m_folder.File("a"), kFirstMixFrame + index),
                       FramePath(m_folder.File("b"), index), MixProgress(index), out, arguments)) {
    return Tools::Picture();
  }
  return LoadPicture(out);
}

void MeltFixture::ExpectPlainFramesAreTheClips() const {
  for (int frame = 0; frame < kFirstMixFrame; ++frame) {
    EXPECT_TRUE(std::isinf(Psnr(Output(frame), AFrame(frame)))) << "frame " << frame << " is not A's";
  }
  for (int frame = kAFrames; frame < kOutputFrames; ++frame) {
    EXPECT_TRUE(std::isinf(Psnr(Output(frame), BFrame(frame - kFirstMixFrame)))) << "frame " << frame << " is not B's";
  }
}

void MeltFixture::ExpectTransitionMatches(const std::string& effect,
                                          const std::function<std::vector<std::string>(int)>& arguments) const {
  for (int i = 0; i < kMixFrames; ++i) {
    const Tools::Picture reference = Reference(effect, i, arguments(i));
    ASSERT_FALSE(reference.Empty()) << "no reference render of transition frame " << i;
    EXPECT_GE(Psnr(Output(kFirstMixFrame + i), reference), kMinimumPsnr) << "transition frame " << i;
  }
}

double MixProgress(int index) { return static_cast<double>(index + 1) / (kMixFrames + 1); }

}  // namespace MeltTest
