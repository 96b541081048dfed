#pragma once
// The privacy notice: an alert at start-up until the user closes it with "Close message".
#include <string>

namespace tavimo::eu_policy {

inline constexpr const char* kPolicyFile = "eu_policy.data";

// Shows the notice while it has not been closed.
void show();
// The stored is_first_run: 1 until the notice was closed (also when the file is missing), then 0.
int load_eu_privacy();
// The notice's message for the current `coppa` setting.
std::string message();
// The details page on the maker's site.
std::string details_url();

}  // namespace tavimo::eu_policy
