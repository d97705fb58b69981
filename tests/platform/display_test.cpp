// The display factory: ZELO_DISPLAY, the headless screen, the snapshot on
// stop, and SDL's failure reaching the caller as text.
#include "platform/display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/graphics.h"
#include "support/test_support.h"

namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  // The old value is copied into old_ before setenv or unsetenv runs, because those calls may
  // invalidate the pointer that getenv returned. A null value unsets the variable for the test
  // instead of setting it.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
      had_old_ = true;
    }
    if (value != nullptr) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Restores what the constructor found: the old text if the variable was set, otherwise unsets
  // it, so a variable that was absent before the test is absent again afterwards.
  ~ScopedEnv() {
    if (had_old_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  // A copy would run the restore a second time when it was destroyed, so copying is refused.
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  // Needed besides old_ because a variable set to empty text and one not set at all both leave
  // old_ empty.
  bool had_old_ = false;
};

class DisplayTest : public ::testing::Test {
 protected:
  // Stopping here keeps a test that fails part-way from leaving a running display to the next
  // test; StopDisplay must therefore be harmless when nothing is running.
  void TearDown() override { platform::StopDisplay(); }
  // Members are destroyed after TearDown, so ZELO_SNAPSHOT is still unset when TearDown's
  // StopDisplay runs. A test's own ScopedEnv for the snapshot ends with the test body, before
  // TearDown.
  ScopedEnv no_snapshot_{"ZELO_SNAPSHOT", nullptr};
};

TEST_F(DisplayTest, HeadlessStartsWithAFramebufferOfTheAskedSize) {
  ScopedEnv display("ZELO_DISPLAY", "headless");
  // An empty string is success; any other text is the reason the start failed.
  ASSERT_EQ(platform::StartDisplay(800, 600), "");
  EXPECT_TRUE(platform::DisplayRunning());
  EXPECT_TRUE(gfx::GraphicsReady());
  // GetMaxX is the last column, not the width: 800 wide gives 799.
  EXPECT_EQ(gfx::GetMaxX(), 799);
  EXPECT_EQ(gfx::GetMaxY(), 599);
  platform::PresentDisplay();
  platform::StopDisplay();
  EXPECT_FALSE(platform::DisplayRunning());
  // A second stop on a stopped display must do nothing.
  platform::StopDisplay();
}

TEST_F(DisplayTest, UnknownDisplayIsAnErrorText) {
  ScopedEnv display("ZELO_DISPLAY", "vga");
  const std::string error = platform::StartDisplay(640, 480);
  EXPECT_NE(error.find("vga"), std::string::npos) << error;
  EXPECT_FALSE(platform::DisplayRunning());
}

TEST_F(DisplayTest, StopWritesTheSnapshotOnce) {
  test_support::TempDir dir;
  const std::string path = dir.file("last.png");
  ScopedEnv display("ZELO_DISPLAY", "headless");
  ScopedEnv snapshot("ZELO_SNAPSHOT", path.c_str());
  ASSERT_EQ(platform::StartDisplay(640, 480), "");
  gfx::SetFillColor(4);
  gfx::Bar(10, 10, 20, 20);
  platform::StopDisplay();
  const std::vector<unsigned char> bytes = test_support::ReadFileBytes(path);
  ASSERT_GE(bytes.size(), 8u);
  // A PNG file begins with an eight-byte signature whose bytes 1 to 3 are the letters P, N, G; the
  // other signature bytes are not checked.
  EXPECT_EQ(bytes[1], 'P');
  EXPECT_EQ(bytes[2], 'N');
  EXPECT_EQ(bytes[3], 'G');

  // With the file removed, a second stop must not write it again, which shows the snapshot is
  // taken once.
  std::remove(path.c_str());
  platform::StopDisplay();
  EXPECT_FALSE(test_support::FileExists(path));
}

TEST_F(DisplayTest, SdlThatCannotStartReportsItsError) {
  ScopedEnv display("ZELO_DISPLAY", "sdl");
  ScopedEnv driver("SDL_VIDEODRIVER", "no-such-video-driver");
  const std::string error = platform::StartDisplay(640, 480);
  // rfind at position 0 only matches at the very start, so this checks that the text begins with
  // the prefix.
  EXPECT_EQ(error.rfind("no window can be opened: SDL: ", 0), 0u) << error;
  EXPECT_NE(error.find("ZELO_DISPLAY=headless"), std::string::npos) << "says how to run without a window";
  EXPECT_FALSE(platform::DisplayRunning());
}

// SDL's dummy video driver runs the whole window path without a desktop.
TEST_F(DisplayTest, SdlWindowOpensPresentsAndCloses) {
  // Unsetting ZELO_DISPLAY leaves StartDisplay to its default choice, which this test expects to
  // be the SDL window.
  ScopedEnv display("ZELO_DISPLAY", nullptr);
  ScopedEnv driver("SDL_VIDEODRIVER", "dummy");
  const std::string error = platform::StartDisplay(640, 480);
  // A build of SDL without the dummy driver skips the test rather than failing it.
  if (!error.empty()) GTEST_SKIP() << "no dummy SDL driver: " << error;
  EXPECT_TRUE(platform::DisplayRunning());
  gfx::SetFillColor(2);
  gfx::Bar(0, 0, 99, 99);
  platform::PresentDisplay();
  platform::PresentDisplay();
  platform::StopDisplay();
  EXPECT_FALSE(platform::DisplayRunning());
}

}  // namespace
