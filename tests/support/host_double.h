#pragma once
#include <functional>
#include <string>

#include "engine/platform/host_services.h"

namespace tavimo::testing {

// A host whose services a test gives as it needs them; one not given answers as a host
// without it. It must outlive the engine it serves (System::set_host).
struct HostDouble : eng::HostServices {
  std::function<eng::FileWriter::Make()> capture;
  std::function<bool(eng::Node& group, const std::string& path)> save_jpeg;
  std::function<bool(const std::string& name)> package;

  eng::FileWriter::Make capture_screen_png() override { return capture ? capture() : nullptr; }
  bool save_group_jpeg(eng::Node& group, const std::string& path) override {
    return save_jpeg && save_jpeg(group, path);
  }
  bool package_ready(const std::string& name) const override { return !package || package(name); }
};

}  // namespace tavimo::testing
