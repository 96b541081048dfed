#pragma once
#include <string>

#include "engine/platform/file_writer.h"

namespace eng {

class Node;  // a picture the renderer saves; the platform only passes it on

// What the engine's services ask of the host that runs them (a window, a page, the headless
// runner): its screen, the person's browser and downloads, the data packages. Each default is
// the answer of a host that has no such way out.
class HostServices {
 public:
  virtual ~HostServices() = default;
  // Reads the screen back as it is now and returns what encodes those pixels as a PNG file's
  // bytes, on any thread; empty when nothing could be read back.
  virtual FileWriter::Make capture_screen_png() { return nullptr; }
  // GROUP alone, drawn into a JPEG file at PATH; false when it was not written.
  virtual bool save_group_jpeg(Node& group, const std::string& path) { return false; }
  virtual void open_url(const std::string& url) {}
  // A picture file that was rewritten or is no longer shown: the renderer drops its copy.
  virtual void forget_image(const std::string& file) {}
  // Whether the host can hand a saved file to the person (a web page offers it as a download).
  virtual bool can_offer_files() const { return false; }
  virtual void offer_file(const std::string& path) {}
  // Whether a package of resources is in yet: a page fetches what the menu needs first and the
  // rest ("game": the steps' pictures, the sounds) after its first frame. A host that has every
  // file from the start has every package at once.
  virtual bool package_ready(const std::string& name) const { return true; }
  // Where photos go when the run was given no folder: asked at the first photo, as finding it
  // may fork a program that a start need not wait for. Empty: nowhere.
  virtual std::string photos_dir() { return {}; }
};

}  // namespace eng
