#include "shell/load_save.h"

#include <charconv>
#include <cmath>

#include "engine/context/engine.h"
#include "engine/core/numbers.h"
#include "engine/platform/files.h"
#include "engine/platform/system.h"

namespace tavimo {

using nlohmann::json;

namespace {

constexpr const char* kEntryEnd = "~";
constexpr const char* kAssign = "<=>";
constexpr const char* kNest = ":";

bool storable(const std::string& s) {
  return s.find('~') == std::string::npos && s.find(':') == std::string::npos && s.find("<=>") == std::string::npos;
}

// An empty key cannot be written: the reader takes a leading separator for none.
bool storable_key(const std::string& s) { return !s.empty() && storable(s); }

bool plain(const json& v) { return v.is_string() || v.is_number() || v.is_boolean(); }

// The record's fields as (key, value) pairs; lists by their positions from 1.
std::vector<std::pair<std::string, const json*>> fields_of(const json& record) {
  std::vector<std::pair<std::string, const json*>> out;
  if (record.is_array()) {
    for (size_t i = 0; i < record.size(); ++i) out.emplace_back(std::to_string(i + 1), &record[i]);
  } else {
    for (const auto& [k, v] : record.items()) out.emplace_back(k, &v);
  }
  return out;
}

// "true", "false" and numbers in decimal notation; nothing else converts.
std::optional<json> number_or_bool(const std::string& s) {
  if (s == "true") return json(true);
  if (s == "false") return json(false);
  if (s.empty()) return std::nullopt;
  const char* b = s.data();
  const char* e = b + s.size();
  const char* digits = (*b == '-' || *b == '+') ? b + 1 : b;
  if (digits == e || !(std::isdigit(static_cast<unsigned char>(*digits)) || *digits == '.')) return std::nullopt;
  if (*b == '+') ++b;
  if (s.find_first_of(".eE") == std::string::npos) {
    long long i = 0;
    auto [p, ec] = std::from_chars(b, e, i);
    if (ec == std::errc() && p == e) return json(i);
    // Whole numbers are written as such only within 64 bits, so longer digits were a text (an
    // id, say) and would lose digits as a double.
    if (ec == std::errc::result_out_of_range) return std::nullopt;
  }
  double d = 0;
  auto [p, ec] = eng::parse_double(b, e, d);
  if (ec != std::errc() || p != e || !std::isfinite(d)) return std::nullopt;
  return json(d);
}

std::optional<json> convert_value(const std::string& s) {
  if (s.empty()) return std::nullopt;  // an empty value is absent
  if (auto v = number_or_bool(s)) return v;
  return json(s);
}

// A text that reads as a number in another spelling ("007", "-0.0", "1.50") would come back as
// another text, so it cannot be saved as itself.
bool reads_back(const json& v, const std::string& text) {
  if (!v.is_string()) return true;
  const auto n = number_or_bool(text);
  return !n || value_text(*n) == text;
}

// Keys that read as numbers take their number's own form ("01" -> "1").
std::string convert_key(const std::string& s) {
  auto v = number_or_bool(s);
  if (v && v->is_number()) return value_text(*v);
  return s;
}

// A record whose keys are exactly 1..n is a list.
json listify(json record) {
  if (!record.is_object() || record.empty()) return record;
  const size_t n = record.size();
  for (size_t i = 1; i <= n; ++i)
    if (!record.contains(std::to_string(i))) return record;
  json list = json::array();
  for (size_t i = 1; i <= n; ++i) list.push_back(std::move(record[std::to_string(i)]));
  return list;
}

// Valid UTF-8 without NUL bytes.
bool is_text(const std::string& s) { return s.find('\0') == std::string::npos && eng::System::is_utf8(s); }

}  // namespace

std::vector<std::string> split_text(const std::string& text, const std::string& separator) {
  std::vector<std::string> out;
  if (separator.empty()) {
    if (!text.empty()) out.push_back(text);
    return out;
  }
  size_t begin = 0;
  while (true) {
    const size_t at = text.find(separator, begin);
    if (at == std::string::npos) break;
    if (!(at == 0 && begin == 0)) out.push_back(text.substr(begin, at - begin));
    begin = at + separator.size();
  }
  if (begin < text.size()) out.push_back(text.substr(begin));
  return out;
}

std::optional<std::string> encode_record(const json& record) {
  if (!record.is_object() && !record.is_array()) return std::nullopt;
  std::string out;
  for (const auto& [key, value] : fields_of(record)) {
    if (!storable_key(key)) return std::nullopt;
    if (value->is_null()) continue;  // absent
    if (plain(*value)) {
      const std::string text = value_text(*value);
      if (!storable(text) || !reads_back(*value, text)) return std::nullopt;
      out += key + kAssign + text + kEntryEnd;
      continue;
    }
    if (!value->is_object() && !value->is_array()) return std::nullopt;
    for (const auto& [sub, v] : fields_of(*value)) {
      if (!storable_key(sub)) return std::nullopt;
      if (v->is_null()) continue;
      if (!plain(*v)) return std::nullopt;  // one level of nesting only
      const std::string text = value_text(*v);
      if (!storable(text) || !reads_back(*v, text)) return std::nullopt;
      out += key + kNest + sub + kAssign + text + kEntryEnd;
    }
  }
  return out;
}

json decode_record(const std::string& text) {
  json record = json::object();
  for (const std::string& entry : split_text(text, kEntryEnd)) {
    if (entry.find(kNest) != std::string::npos) {
      const auto pieces = split_text(entry, kNest);
      // The split rule lets keys through that could never be saved again (":x<=>1" reads as a
      // record under "x<=>1", "::" as one under ""); one of them would make every later save of
      // the file fail, so such an entry is left out.
      if (pieces.empty() || !storable_key(pieces[0])) continue;
      const auto kv = pieces.size() < 2 ? std::vector<std::string>{} : split_text(pieces[1], kAssign);
      if (!kv.empty() && kv[0].empty()) continue;
      const std::string key = convert_key(pieces[0]);
      json& nested = record[key];
      if (!nested.is_object()) nested = json::object();  // a later nested entry replaces a plain value
      if (kv.empty()) continue;
      if (auto v = kv.size() > 1 ? convert_value(kv[1]) : std::nullopt) nested[convert_key(kv[0])] = *v;
    } else {
      const auto kv = split_text(entry, kAssign);
      if (kv.empty() || kv[0].empty()) continue;
      const std::string key = convert_key(kv[0]);
      if (auto v = kv.size() > 1 ? convert_value(kv[1]) : std::nullopt) record[key] = *v;
    }
  }
  for (auto& [k, v] : record.items()) v = listify(std::move(v));
  return listify(std::move(record));
}

bool Save(const json& record, const std::string& file_name, eng::FileWriter::Done done, eng::OwnerId owner) {
  // No documents folder: the host has said that the game plays without saving.
  if (eng::Engine::exists() && eng::engine().system.documents_dir.empty()) return refuse_save(done, owner);
  auto path = file_in(Folder::Documents, file_name);
  if (!path) {
    eng::files::report_save_failure(file_name, "not a file name of the documents folder");
    return refuse_save(done, owner);
  }
  auto text = encode_record(record);
  if (!text) {
    eng::files::report_save_failure(*path, "the record holds a key or text the key-value format cannot store");
    return refuse_save(done, owner);
  }
  if (!may_save(*path, file_name)) return refuse_save(done, owner);
  return write_saved(*path, std::move(*text), std::move(done), owner);
}

std::optional<json> Load(const std::string& file_name, Folder folder) {
  const auto file = read_data_file(folder, file_name);
  if (!file.ok()) {
    debug_print("No data to load yet.");
    return std::nullopt;
  }
  // Not text (a damaged file): an empty state rather than a record of garbage.
  if (!is_text(file.bytes)) return std::nullopt;
  return decode_record(file.bytes);
}

}  // namespace tavimo
