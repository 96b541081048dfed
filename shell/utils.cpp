/*
 * Turns folder-relative names into paths, moves JSON records between those files and memory, and
 * formats values and run-time errors for display. Reads go through read_data_file and table saves
 * through may_save; both share the engine's list of refused paths, so a documents file found
 * unreadable is not overwritten later in the run. Accepted saves are handed to the engine's
 * writer, and reads ask that writer first, so a load sees a save that has not reached the disk.
 * The error handler works on the running Shell, whose console and error budget it uses.
 */
#include "shell/utils.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "engine/audio/mp3.h"
#include "engine/context/engine.h"
#include "engine/core/errors.h"
#include "engine/core/json_text.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "shell/shell.h"

namespace tavimo {

using nlohmann::json;

// Without an engine only Resources resolves. The other folders give an empty string, which file_in
// turns into "no path".
std::string folder_path(Folder folder) {
  if (!eng::Engine::exists()) return folder == Folder::Resources ? eng::files::resource_dir() : "";
  const eng::System& s = eng::engine().system;
  switch (folder) {
    case Folder::Documents:
      return s.documents_dir;
    case Folder::Resources:
      return s.resource_dir;
    case Folder::Temporary:
      return s.temp_dir;
  }
  return "";
}

std::optional<std::string> file_in(Folder folder, const std::string& name) {
  const std::string dir = folder_path(folder);
  if (dir.empty()) return std::nullopt;
  return eng::files::relative_path_in(dir, name);
}

namespace {

// The data files' caps: a few times the most each holds in play. The received list and ad
// settings may be as large as the server's answers are allowed to be (1 MiB, 64 KiB).
struct FileCap {
  const char* name;
  size_t bytes;
};
constexpr size_t kKiB = 1024;
constexpr FileCap kFileCaps[] = {
    {"options.data", 16 * kKiB},          {"eu_policy.data", 16 * kKiB},
    {"crossPromoVersion.data", 16 * kKiB}, {"crossPromoUsed.data", 1024 * kKiB},
    {"crossPromo.data", 4096 * kKiB},      {"lib_ads_settings.json", 256 * kKiB},
    {"lib_ads_data.json", 64 * kKiB},
};

}  // namespace

// The whole relative name must match a table entry: "options.data" gets 16 KiB, while
// "cross/crossPromo_play.data" is not listed and falls to the general limit.
size_t saved_file_cap(const std::string& file_name) {
  for (const FileCap& c : kFileCaps)
    if (file_name == c.name) return c.bytes;
  return eng::files::kMaxReadBytes;
}

// Sources are asked in order: the writer's pending content, then the refusal list, then the disk.
// A bad name returns a default FileRead.
eng::files::FileRead read_data_file(Folder folder, const std::string& file_name, bool want_bytes) {
  using eng::files::FileRead;
  const auto path = file_in(folder, file_name);
  if (!path) return {};
  // A save still on its way to the disk is the file's newest content.
  if (eng::Engine::exists() && eng::engine().writer.holds(*path))
    if (auto pending = eng::engine().writer.read(*path))
      return {FileRead::Status::Read, want_bytes ? std::move(*pending) : std::string(), ""};
  // Stays null for other folders or without an engine, so refusals are looked up and recorded for
  // documents files only.
  eng::System* system = folder == Folder::Documents && eng::Engine::exists() ? &eng::engine().system : nullptr;
  // The run went on without the file's content: it stays out for the rest of the run.
  if (system && system->saving_refused(*path)) return {FileRead::Status::Unreadable, "", "refused earlier in this run"};
  FileRead r = eng::files::read_regular_file(*path, saved_file_cap(file_name), want_bytes);
  if (system && r.status == FileRead::Status::Unreadable) system->refuse_saving(*path, r.reason);
  return r;
}

bool may_save(const std::string& path, const std::string& file_name) {
  if (!eng::Engine::exists()) return true;
  eng::System& system = eng::engine().system;
  if (system.documents_dir.empty()) return false;
  // A file this run never read is checked before it is replaced.
  if (!system.saving_refused(path)) {
    // Only the status matters here, so the bytes are not requested. A missing file is not
    // Unreadable and therefore does not block a first save.
    const auto r = eng::files::read_regular_file(path, saved_file_cap(file_name), false);
    if (r.status == eng::files::FileRead::Status::Unreadable) system.refuse_saving(path, r.reason);
  }
  // Asked again because the check above may just have added the refusal.
  return !system.saving_refused(path);
}

// With ads on and no offset set, the banner takes 50: y 10 and a screen origin of -20 give 10 - 20
// + 50 = 40.
double calcY(double y) {
  double v = y + eng::engine().letterbox.screen_origin_y();
  const Settings& s = settings();
  if (s.showAds) v += s.ads_offset.value_or(50);
  return v;
}

double calcYBottom(double y) { return y - eng::engine().letterbox.screen_origin_y(); }

std::string get_sfx_suffix() {
  if (!eng::mp3::available()) return ".ogg";  // a build with no MP3 reader (a page's) ships none
  return settings().targetPlatform == "windows" ? ".ogg" : ".mp3";
}

bool write_saved(const std::string& path, std::string text, eng::FileWriter::Done done, eng::OwnerId owner) {
  return eng::engine().writer.save(path, std::move(text), owner, std::move(done));
}

// Calls done before returning, and only while its owner is alive. The constant false lets callers
// refuse and return in one statement.
bool refuse_save(const eng::FileWriter::Done& done, eng::OwnerId owner) {
  if (done && eng::Lifetimes::instance().alive(owner)) done(false);
  return false;
}

bool fileExists(const std::string& file_name, Folder folder) {
  if (file_name.empty()) throw std::invalid_argument("fileName is missing");
  // This goes through the normal read path, so merely testing an unreadable documents file also
  // bars it from being saved in this run.
  return read_data_file(folder, file_name, false).ok();
}

bool saveTable(const json& record, const std::string& file_name, eng::FileWriter::Done done, eng::OwnerId owner) {
  // No documents folder: the host has said that the game plays without saving.
  if (eng::Engine::exists() && eng::engine().system.documents_dir.empty()) return refuse_save(done, owner);
  auto path = file_in(Folder::Documents, file_name);
  if (!path) {
    eng::files::report_save_failure(file_name, "not a file name of the documents folder");
    return refuse_save(done, owner);
  }
  std::string text;
  // The record is serialized before the target is checked or handed to the writer, so a text that
  // dump() rejects leaves the old file untouched.
  try {
    text = record.dump();
  } catch (const json::exception&) {
    eng::files::report_save_failure(*path, "the record holds a text that is not UTF-8");
    return refuse_save(done, owner);
  }
  if (!may_save(*path, file_name)) return refuse_save(done, owner);
  return write_saved(*path, std::move(text), std::move(done), owner);
}

std::optional<json> loadTable(const std::string& file_name, Folder folder) {
  const auto file = read_data_file(folder, file_name);
  if (!file.ok()) return std::nullopt;
  return eng::parse_json_bounded(file.bytes);
}

bool log(const json& event, const std::string& category) {
  if (eng::Engine::exists()) {
    auto& e = eng::engine();
    e.recorder.log.push_back({{"t", e.now_ms()}, {"category", category}, {"event", event}});
  }
  return false;
}

bool testNetworkConnection() { return true; }

std::string value_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) {
    // A negative zero is written as 0, so it reads back as the same whole number.
    const double d = v.get<double>() == 0 ? 0.0 : v.get<double>();
    // Whole values below 1e15 print without exponent or point: 3.0 gives "3". From 1e15 on the
    // general format applies and gives "1e+15".
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.0f", d);
      return buf;
    }
    char buf[32];
    // Fourteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
    std::snprintf(buf, sizeof buf, "%.14g", d);
    return buf;
  }
  if (v.is_null()) return "nil";
  return v.dump();
}

std::optional<int64_t> saved_whole(const json& value, int64_t lo, int64_t hi) {
  std::optional<int64_t> whole;
  // Must come before the signed test, since is_number_integer() is also true for unsigned values
  // and a number above the int64_t maximum would wrap when read as signed.
  if (value.is_number_unsigned()) {
    const uint64_t u = value.get<uint64_t>();
    if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) whole = static_cast<int64_t>(u);
  } else if (value.is_number_integer()) {
    whole = value.get<int64_t>();
  } else if (value.is_number_float()) {
    // 2^63 is exact as a double; everything below it fits an int64_t.
    constexpr double kLimit = 9223372036854775808.0;
    // Truncation precedes the range test, so 10.9 passes a limit of 10 as 10, and -2.7 becomes -2.
    const double d = std::trunc(value.get<double>());
    if (std::isfinite(d) && d >= -kLimit && d < kLimit) whole = static_cast<int64_t>(d);
  }
  if (!whole || *whole < lo || *whole > hi) return std::nullopt;
  return whole;
}

std::optional<int> saved_int(const json& value) {
  auto v = saved_whole(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
  if (!v) return std::nullopt;
  return static_cast<int>(*v);
}

void debug_print(const std::string& text) { std::cout << text << std::endl; }

// Recurses one level per nested container: {"a": {"b": 1}} gives "[a] => {", "    [b] => 1" and
// "}".
std::vector<std::string> print_r_lines(const json& value, const std::optional<std::string>& indent) {
  std::vector<std::string> out;
  // An absent indent differs from an empty one: the top level starts at column 0, while a nested
  // call passing "" is indented by four spaces.
  const std::string ind = indent ? *indent + "    " : "";
  if (!value.is_object() && !value.is_array()) {
    out.push_back(ind + value_text(value));
    return out;
  }
  auto one = [&](const std::string& key, const json& v) {
    if (v.is_object() || v.is_array()) {
      out.push_back(ind + "[" + key + "] => {");
      auto inner = print_r_lines(v, ind);
      out.insert(out.end(), inner.begin(), inner.end());
      out.push_back(ind + "}");
    } else {
      out.push_back(ind + "[" + key + "] => " + value_text(v));
    }
  };
  if (value.is_array()) {
    // Array positions are shown counting from 1.
    for (size_t i = 0; i < value.size(); ++i) one(std::to_string(i + 1), value[i]);
  } else {
    for (const auto& [k, v] : value.items()) one(k, v);
  }
  return out;
}

void print_r(const json& value, const std::optional<std::string>& indent) {
  for (const auto& line : print_r_lines(value, indent)) debug_print(line);
}

void handleErrors(bool remove) {
  Shell* app = run_shell();
  if (!app) return;
  if (!app->console) {
    app->console = std::make_unique<Console>();
    app->console->start({.font_size = 6.0f});
  }
  if (remove) {
    // The handler is cleared only if this app installed it, so a remove without an earlier install
    // leaves the registered handler alone.
    if (app->handler_installed_) eng::Errors::instance().clear_handler();
    app->handler_installed_ = false;
  } else {
    eng::Errors::instance().set_handler([](const eng::RuntimeError& error) { return on_unhandled_error(error); });
    app->handler_installed_ = true;
  }
}

// Returning true swallows the error. In debug mode an error is printed even after the budget is
// spent, and it is counted even without a console.
bool on_unhandled_error(const eng::RuntimeError& error) {
  if (!settings().debug) return true;
  Shell* app = run_shell();
  if (!app) return false;
  int& budget = app->utils.error_budget;
  if (Console* c = app->console.get()) {
    c->print("-- RUNTIME ERROR ( " + std::to_string(budget) + " ) " + std::string(43, '-'), kConsoleRed);
    c->print(error.message, kConsoleRed);
    c->print(error.stack, kConsoleRed);
    c->print(std::string(63, '-'), kConsoleRed);
  }
  // Zero still counts: starting from 9, ten errors are swallowed (9 down to 0), then the budget
  // stays at -1 and later ones return false.
  if (budget >= 0) {
    --budget;
    return true;
  }
  return false;
}

}  // namespace tavimo
