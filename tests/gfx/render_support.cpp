/*
 * Starts SDL once for the whole test program and gives the tests their picture files, colour
 * comparison and drawing fixture. A test opens the fixture, which pairs a hidden window with a
 * renderer, then draws a tree as often as it likes and gets the pixels back each time.
 */
#include "tests/gfx/render_support.h"

#include <cstdlib>

#include "tests/support/temp_dir.h"

namespace render_test {

namespace {
class SdlEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Must come before SDL_Init; the 0 keeps a driver already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  }
  void TearDown() override {
    IMG_Quit();
    SDL_Quit();
  }
};
// Registered before main runs; GoogleTest owns the object and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);
}  // namespace

// The test program's own, removed when it ends.
std::string temp_dir() {
  static const tavimo::testing::TempDir dir("tavimo-render");
  return dir.path();
}

void write_png(const std::string& path, int w, int h, const std::function<Rgba8(int, int)>& f) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  const eng::SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
  ASSERT_NE(s, nullptr);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const Rgba8 c = f(x, y);
      // Rows are stepped by pitch, as they may be padded. RGBA32 fixes the byte order, so k is the
      // channel on any machine.
      auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 4;
      for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(c[k]);
    }
  ASSERT_EQ(IMG_SavePNG(s.get(), path.c_str()), 0) << IMG_GetError();
}

::testing::AssertionResult near_rgb(const Rgba8& got, const Rgba8& want, int tolerance) {
  // Alpha is not compared.
  for (int k = 0; k < 3; ++k)
    if (std::abs(got[k] - want[k]) > tolerance)
      return ::testing::AssertionFailure() << "got (" << got[0] << "," << got[1] << "," << got[2] << ") want ("
                                           << want[0] << "," << want[1] << "," << want[2] << ")";
  return ::testing::AssertionSuccess();
}

RenderFixture::~RenderFixture() { close(); }

// A failed ASSERT only returns from here, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void RenderFixture::open(eng::Renderer::Kind kind, int w, int h) {
  close();
  window_.reset(SDL_CreateWindow("render test", 0, 0, w, h, SDL_WINDOW_HIDDEN));
  ASSERT_NE(window_, nullptr) << SDL_GetError();
  renderer_ = eng::Renderer::create(window_.get(), kind);
  ASSERT_NE(renderer_, nullptr) << kind_name(kind) << ": " << SDL_GetError();
  renderer_->set_resource_dir(temp_dir());
  eng::Letterbox lb;
  lb.window_width = w;
  lb.window_height = h;
  renderer_->set_letterbox(lb);
}

void RenderFixture::close() {
  // The renderer was made for the window, so it has to go first.
  renderer_.reset();
  window_.reset();
}

Shot RenderFixture::draw(eng::Node& root) {
  renderer_->draw(root);
  return Shot(renderer_->read_pixels());
}

}  // namespace render_test
