#include "engine/core/json_text.h"

namespace eng {

namespace {

using nlohmann::json;

// The library's own tree builder, stopped as soon as a container opens too deep. Parsing is
// driven by an explicit stack inside the library, and the partial tree left behind is never
// deeper than the limit.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<json> {
 public:
  BoundedBuilder(json& target, int max_depth)
      : nlohmann::detail::json_sax_dom_parser<json>(target, false), max_depth_(max_depth) {}

  bool start_object(std::size_t elements) {
    if (++depth_ > max_depth_) return false;
    return json_sax_dom_parser::start_object(elements);
  }
  bool end_object() {
    --depth_;
    return json_sax_dom_parser::end_object();
  }
  bool start_array(std::size_t elements) {
    if (++depth_ > max_depth_) return false;
    return json_sax_dom_parser::start_array(elements);
  }
  bool end_array() {
    --depth_;
    return json_sax_dom_parser::end_array();
  }

 private:
  int max_depth_;
  int depth_ = 0;
};

}  // namespace

std::optional<json> parse_json_bounded(std::string_view text, int max_depth) {
  json root;
  BoundedBuilder builder(root, max_depth);
  const bool ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true, false);
  if (!ok || builder.is_errored()) return std::nullopt;
  return root;
}

}  // namespace eng
