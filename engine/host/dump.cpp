/*
 * Turns a running game into one JSON value that can be compared between runs. dump_run gathers the
 * clock, scene, game state, node tree, sounds, alerts, requests, logs and saved files, with
 * dump_node walking the tree recursively and dump_files reading the documents folder. On the way
 * r3 evens out small differences in measures and times, and dump_path replaces the known folders
 * in image and sound paths, so that their place on the machine does not show.
 */
#include "engine/host/dump.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/platform/files.h"

namespace eng {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

const char* type_name(NodeType t) {
  switch (t) {
    case NodeType::Group:
      return "group";
    case NodeType::Image:
      return "image";
    case NodeType::Text:
      return "text";
    case NodeType::Rect:
      return "rect";
    case NodeType::Circle:
      return "circle";
    case NodeType::Canvas:
      return "canvas";
  }
  return "?";
}

// Rounded so that dumps compare equal across runs and read easily.
double r3(double v) {
  const double r = std::round(v * 1000.0) / 1000.0;
  // A small negative value such as -0.0004 rounds to -0.0, which equals 0; returning plain 0.0
  // keeps the sign out of the dump.
  return r == 0 ? 0.0 : r;
}

// Accepts UTF-8 whose only control characters below 0x20 are newline, carriage return and tab. By
// default the JSON library throws on serialising invalid UTF-8, so binary content must not pass as
// text.
bool is_text(const std::string& s) {
  for (unsigned char c : s)
    if (c == 0 || (c < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
  return System::is_utf8(s);
}

}  // namespace

std::string dump_path(const System& system, const std::string& path) {
  const std::pair<const std::string*, const char*> roots[] = {{&system.resource_dir, ""},
                                                              {&system.temp_dir, "temp/"},
                                                              {&system.documents_dir, "documents/"},
                                                              {&system.photos_dir, "photos/"}};
  // The first root that contains the path wins, and an unset root is skipped because its base
  // would become "/" and match every absolute path.
  for (const auto& [root, prefix] : roots) {
    if (root->empty()) continue;
    std::string base = *root;
    if (base.back() != '/') base += '/';
    if (path.starts_with(base)) return prefix + path.substr(base.size());
  }
  return path;
}

json dump_node(const Node& n, const System* system) {
  json j;
  j["type"] = type_name(n.type());
  if (!n.name.empty()) j["name"] = n.name;
  if (!n.tag.empty()) j["tag"] = n.tag;
  if (n.type() == NodeType::Image) {
    const std::string& file = static_cast<const Image&>(n).file;
    j["file"] = system ? dump_path(*system, file) : file;
  }
  if (n.type() == NodeType::Text) j["text"] = static_cast<const Text&>(n).text();
  j["x"] = r3(n.x);
  j["y"] = r3(n.y);
  j["width"] = r3(n.width);
  j["height"] = r3(n.height);
  j["xScale"] = r3(n.x_scale);
  j["yScale"] = r3(n.y_scale);
  j["rotation"] = r3(n.rotation);
  j["alpha"] = r3(n.alpha);
  j["visible"] = n.visible;
  if (n.blend == Blend::Erase) j["blend"] = "erase";
  if (n.type() == NodeType::Group || n.type() == NodeType::Canvas) {
    const auto& g = static_cast<const Group&>(n);
    // What a canvas shows hangs under its inner group, so its children are listed from there.
    const Group& source = n.type() == NodeType::Canvas ? static_cast<const Canvas&>(n).inner() : g;
    json children = json::array();
    for (const auto& c : source.children()) children.push_back(dump_node(*c, system));
    j["children"] = std::move(children);
  }
  return j;
}

json dump_files(const std::string& dir) {
  json files = json::object();
  std::error_code ec;
  // With the error code passed, a missing folder gives an empty object rather than an exception.
  if (dir.empty() || !fs::is_directory(dir, ec)) return files;
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec))
    if (e.is_regular_file()) paths.push_back(e.path());
  std::sort(paths.begin(), paths.end());
  for (const auto& p : paths) {
    const std::string name = fs::relative(p, dir, ec).generic_string();
    auto content = files::read_file(p.string());
    // Text of up to 64 * 1024 = 65536 bytes is stored whole. A larger or binary file leaves only
    // its size, and one that read_file returns nothing for is listed with size 0.
    if (content && content->size() <= 64 * 1024 && is_text(*content))
      files[name] = *content;
    else
      files[name] = json{{"size", content ? content->size() : 0}};
  }
  return files;
}

json dump_run(Engine& e, const json& state) {
  json j;
  j["time_ms"] = r3(e.now_ms());
  j["wallclock"] = e.clock.wall_seconds();
  j["scene"] = e.scenes.current_name();
  // A null state is written as an empty object.
  j["state"] = state.is_null() ? json::object() : state;
  json display = json::array();
  for (const auto& c : e.stage->children()) display.push_back(dump_node(*c, &e.system));
  j["display"] = std::move(display);

  json sounds = json::array();
  for (const auto& s : e.audio->events()) {
    json ev{{"t", r3(s.t_ms)}, {"op", s.op}, {"channel", s.channel}};
    if (!s.key.empty()) ev["key"] = s.key;
    if (!s.file.empty()) ev["file"] = dump_path(e.system, s.file);
    if (s.op == "play") ev["loops"] = s.loops;
    ev["volume"] = r3(s.volume);
    if (s.op == "fade") ev["fade_ms"] = s.fade_ms;
    sounds.push_back(std::move(ev));
  }
  j["sounds"] = std::move(sounds);

  json alerts = json::array();
  for (const auto& a : e.alerts.history()) {
    json ev{{"t", r3(a.t_ms)}, {"title", a.title}, {"message", a.message}, {"buttons", a.buttons}};
    // Stays null while the alert has no answer; the key is present either way.
    ev["answer"] = a.answer ? json(*a.answer) : json(nullptr);
    alerts.push_back(std::move(ev));
  }
  j["alerts"] = std::move(alerts);
  if (const AlertRecord* open = e.alerts.top())
    j["open_alert"] = {{"title", open->title}, {"message", open->message}, {"buttons", open->buttons}};
  else
    j["open_alert"] = nullptr;

  j["urls"] = e.system.opened_urls();
  json http = json::array();
  for (const auto& h : e.http->records()) {
    json one = {{"t", r3(h.t_ms)}, {"method", h.method}, {"url", h.url}, {"status", h.status}};
    if (!h.final_url.empty()) one["final_url"] = h.final_url;
    http.push_back(std::move(one));
  }
  j["http"] = std::move(http);
  j["ads"] = e.recorder.ads;
  j["log"] = e.recorder.log;
  j["console"] = e.recorder.console;
  j["files"] = dump_files(e.system.documents_dir);
  json photos = json::array();
  // Only the file name is kept, so the folder does not affect a comparison.
  for (const auto& p : e.system.photos()) photos.push_back(fs::path(p).filename().string());
  j["photos"] = std::move(photos);
  j["exit_requested"] = e.system.exit_requested();
  return j;
}

}  // namespace eng
