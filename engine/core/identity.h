#pragma once
#include <string>

namespace eng {

// Every name the engine writes on the game's behalf, handed over by the game (HostInfo): the
// engine itself names no game.
struct Identity {
  std::string title;          // the window's title
  std::string program;        // the error output's prefix, the usage line, share/PROGRAM, temporary and demo folders
  std::string data_env;       // the environment variable that names the data folder
  std::string saves_folder;   // the saved files' folder, under the maker's
  std::string photos_folder;  // in the user's pictures folder
  std::string photo_name;     // a photo is "NAME 0001.png"
  std::string user_agent;     // of every HTTP request
  std::string version;        // what --version prints
};

// Process-wide, as the names never change while the program runs: set once by the host before
// anything is written (and by tests that look at what is written).
const Identity& identity();
void set_identity(const Identity& id);
// "PROGRAM: ", the start of the engine's lines on the error output ("" when none is named).
std::string log_prefix();

}  // namespace eng
