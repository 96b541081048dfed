#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/lifetime.h"
#include "engine/platform/file_writer.h"
#include "engine/platform/host_services.h"

namespace eng {

// The user's pictures folder: what `xdg-user-dir PICTURES` printed (OUTPUT, its line end
// included), unless that is empty, relative or the home folder itself (the tool's answer when
// none is set), then HOME/Pictures; empty when HOME is not absolute either, so that photos
// never land in the working folder.
std::string pictures_dir_from(const std::string& output, const std::string& home);
// The same, asking xdg-user-dir.
std::string xdg_pictures_dir();

struct DeviceInfo {
  std::string platform = "desktop";  // "android", "ios", "winphone", "desktop"
  bool simulator = true;             // the desktop build counts as the platform's simulator
};

// Folders, the browser and store, closing, and capture: what the game asks of the device.
class System {
 public:
  std::string resource_dir;
  std::string documents_dir;
  std::string temp_dir;
  std::string photos_dir;  // empty: the host's (HostServices::photos_dir), asked at the first photo
  DeviceInfo device;
  // The run's saves (the engine's writer); photos are written through it.
  FileWriter* writer = nullptr;
  // The key the platform reports for "back": the hardware key, or "q" in the desktop simulator.
  std::string back_key_name() const { return device.simulator ? "q" : "back"; }

  // Valid UTF-8 (what a JSON text can carry unchanged).
  static bool is_utf8(const std::string& text);

  void open_url(const std::string& url);
  const std::vector<std::string>& opened_urls() const { return urls_; }
  void request_exit() { exit_requested_ = true; }
  bool exit_requested() const { return exit_requested_; }
  void hide_status_bar() { status_bar_hidden_ = true; }
  bool status_bar_hidden() const { return status_bar_hidden_; }

  // The host this run plays in; none (a test's bare engine): no screen, no browser, every
  // package in.
  void set_host(HostServices* host) { host_ = host; }
  HostServices* host() const { return host_; }
  bool can_offer_files() const { return host_ && host_->can_offer_files(); }
  void offer_file(const std::string& path) {
    if (host_) host_->offer_file(path);
  }
  bool package_ready(const std::string& name) const { return !host_ || host_->package_ready(name); }
  // A picture file that was rewritten or is no longer shown: the renderer drops its copy.
  void forget_image(const std::string& file) {
    if (host_) host_->forget_image(file);
  }

  // Saves the screen into the photo library (on desktop: PNG files in photos_dir), written as
  // every other file is. Only the read-back happens now; the encoding and the write follow off
  // the frame. DONE gets the path, or nothing when the photo was not saved whole: in a later
  // frame, or at once when the writer writes at once or nothing could be captured. It runs only
  // while OWNER lives.
  using PhotoDone = std::function<void(const std::optional<std::string>& path)>;
  void capture_to_photos(PhotoDone done, OwnerId owner = {});
  bool save_group_jpeg(Node& group, const std::string& path);
  const std::vector<std::string>& photos() const { return photos_; }

  // A saved file that is there but cannot be read (no permission, not a regular file, over its
  // cap): the run goes on without its content and never saves over it, so nothing of it is
  // lost. The first refusal of a file says so on the error output, naming it.
  void refuse_saving(const std::string& path, const std::string& reason);
  bool saving_refused(const std::string& path) const { return refused_saves_.count(path) > 0; }

 private:
  std::set<std::string> refused_saves_;
  std::vector<std::string> urls_;
  std::vector<std::string> photos_;
  HostServices* host_ = nullptr;
  bool exit_requested_ = false;
  bool status_bar_hidden_ = false;
};

}  // namespace eng
