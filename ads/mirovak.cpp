#include "ads/mirovak.h"

#include <utility>

#include "engine/core/errors.h"

namespace tavimo {

namespace {
// The host's hand-over slot; emptied by the run that takes it.
std::shared_ptr<Mirovak>& slot() {
  static std::shared_ptr<Mirovak> registered;
  return registered;
}
}  // namespace

void Mirovak::report(const PluginEvent& event) {
  eng::guarded("plugin", [&] { events.dispatch(event); });
}

void register_mirovak(std::shared_ptr<Mirovak> plugin) { slot() = std::move(plugin); }

std::shared_ptr<Mirovak> take_registered_mirovak() { return std::exchange(slot(), nullptr); }

bool mirovak_registered() { return slot() != nullptr; }

}  // namespace tavimo
