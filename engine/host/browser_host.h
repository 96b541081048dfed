#pragma once
#include "engine/host/backend.h"

// The game in a web page: the browser calls the frame, the page's script (Module.page) keeps
// the saved files in IndexedDB and passes on the back navigation.
namespace eng::host {

// Where the page keeps what must survive a reload (an IndexedDB-backed folder).
inline constexpr const char* kPageStorage = "/persist";

}  // namespace eng::host
