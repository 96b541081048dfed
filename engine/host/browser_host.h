#pragma once
#include "engine/host/host_state.h"

// The game in a web page: the browser calls the frame, the page's script (Module.page) keeps
// the saved files in IndexedDB and passes on the back navigation.
namespace eng::host {

// Where the page keeps what must survive a reload (an IndexedDB-backed folder).
inline constexpr const char* kPageStorage = "/persist";

// What a page is to the engine's modules (platform_traits, the data folder), before anything
// is read or written.
void prepare_page_platform();

// Starts the game in the page's canvas and returns at once; the browser's animation callback
// runs every frame from then on, on the same fixed 60 Hz step as the window.
void run_browser(HostState& h, const GameFactory& factory);

// Tells the page that a scenario it asked for (`index.html?scenario=...`) has ended, with the
// exit code and the folder of its shots and dumps.
void report_page_scenario(int rc, const std::string& out);

}  // namespace eng::host
