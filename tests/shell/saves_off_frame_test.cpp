// A live session writes its saves off the frame: what a later load sees, what is on disk when
// the game is suspended, closes or its engine goes, and a photo's answer, all through the
// shell's own functions.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/context/engine.h"
#include "engine/platform/files.h"
#include "shell/load_save.h"
#include "shell/utils.h"
#include "tests/support/host_double.h"
#include "tests/support/run.h"
#include "tests/support/writer_gate.h"

namespace tavimo {
namespace {

using nlohmann::json;

testing::RunSetup live() {
  testing::RunSetup s;
  s.simulated = false;
  s.make_app = false;
  return s;
}

TEST(SavesOffTheFrame, AreWrittenBeforeTheGameStopsAndReadBackNewestFirst) {
  enum class Stop { Suspend, Exit, EngineGone };
  for (const Stop stop : {Stop::Suspend, Stop::Exit, Stop::EngineGone}) {
    SCOPED_TRACE(static_cast<int>(stop));
    testing::Run run(live());
    ASSERT_EQ(run.engine->writer.mode(), eng::FileWriter::Mode::Thread);
    const std::string docs = run.engine->system.documents_dir;
    for (int i = 0; i < 30; ++i) {
      ASSERT_TRUE(Save({{"n", i}, {"text", std::string(2000, 'x')}}, "options.data"));
      ASSERT_TRUE(saveTable({{"n", i}}, "table.json"));
      // Whatever the writer has done so far, a load sees this save.
      ASSERT_EQ(Load("options.data").value_or(json())["n"], i);
      ASSERT_EQ(loadTable("table.json").value_or(json())["n"], i);
    }
    ASSERT_TRUE(fileExists("table.json"));
    switch (stop) {
      case Stop::Suspend:
        run.engine->send_app_event(eng::AppEvent::Suspend);
        break;
      case Stop::Exit:
        run.engine->send_app_event(eng::AppEvent::Exit);
        break;
      case Stop::EngineGone:
        run.engine.reset();
        break;
    }
    // On disk now, with no frame run since.
    EXPECT_EQ(decode_record(eng::files::read_file(docs + "/options.data").value_or(""))["n"], 29);
    EXPECT_EQ(eng::files::read_file(docs + "/table.json"), json({{"n", 29}}).dump());
  }
}

TEST(SavesOffTheFrame, APhotoIsAnsweredInALaterFrame) {
  testing::HostDouble host;
  host.capture = [] { return eng::FileWriter::Make([] { return std::optional<std::string>("\x89PNG"); }); };
  testing::Run run(live());
  eng::System& s = run.engine->system;
  s.set_host(&host);
  std::optional<std::optional<std::string>> answer;
  s.capture_to_photos([&answer](const std::optional<std::string>& path) { answer = path; });
  EXPECT_FALSE(answer) << "answered before the frame";
  // A second photo taken before the first is written gets a name of its own.
  std::optional<std::string> second;
  s.capture_to_photos([&second](const std::optional<std::string>& path) { second = path; });
  run.engine->writer.flush();
  EXPECT_FALSE(answer);
  run.frame();
  ASSERT_TRUE(answer && *answer);
  ASSERT_TRUE(second);
  EXPECT_NE(**answer, *second);
  EXPECT_EQ(s.photos(), (std::vector<std::string>{**answer, *second}));
  EXPECT_EQ(eng::files::read_file(*second), "\x89PNG");
}

// Answers every request at once with an icon's bytes.
struct IconServer : eng::HttpTransport {
  std::optional<eng::HttpResponse> answer(const eng::HttpRequest&) override {
    eng::HttpResponse r;
    r.status = 200;
    r.body = "icon bytes";
    return r;
  }
};

TEST(SavesOffTheFrame, ADownloadIsWrittenByTheWriterAndAnsweredOnceOnDisk) {
  testing::Run run(live());
  eng::Engine& e = *run.engine;
  const std::string path = e.system.documents_dir + "/icon.png";
  // The download's write waits behind a save the writer is held in.
  testing::WriterGate gate;
  e.writer.save_made(e.system.documents_dir + "/held.data", gate.make("held"));
  gate.wait_entered();
  e.http->use_transport(std::make_shared<IconServer>());
  std::optional<eng::HttpResponse> got;
  e.http->request({.url = "http://server.example/icon.png", .download_path = path},
                  [&got](const eng::HttpResponse& r) { got = r; });
  run.frame();
  const bool answered_early = got.has_value(), on_disk_early = eng::files::exists(path);
  const bool seen = fileExists("icon.png");
  gate.open();
  e.writer.flush();
  EXPECT_FALSE(answered_early);
  EXPECT_FALSE(on_disk_early) << "written in the frame";
  EXPECT_TRUE(seen);
  run.frame();
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->is_error()) << got->error;
  EXPECT_EQ(eng::files::read_file(path), "icon bytes");
}

}  // namespace
}  // namespace tavimo
