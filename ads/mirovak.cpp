#include "ads/mirovak.h"

#include <utility>

#include "engine/context/engine.h"
#include "engine/core/errors.h"

namespace tavimo {

namespace {
// The host's hand-over slot, emptied by the run that takes it. It is run state: a plug-in that
// no manager took goes with its run instead of reaching the next one.
struct RegisteredPlugin {
  std::shared_ptr<Mirovak> plugin;
};

RegisteredPlugin* slot() { return eng::Engine::exists() ? &eng::engine().locals.get<RegisteredPlugin>() : nullptr; }
}  // namespace

void Mirovak::report(const PluginEvent& event) {
  eng::guarded("plugin", [&] { events.dispatch(event); });
}

void register_mirovak(std::shared_ptr<Mirovak> plugin) {
  if (RegisteredPlugin* s = slot()) s->plugin = std::move(plugin);
}

std::shared_ptr<Mirovak> take_registered_mirovak() {
  RegisteredPlugin* s = slot();
  return s ? std::exchange(s->plugin, nullptr) : nullptr;
}

bool mirovak_registered() {
  RegisteredPlugin* s = slot();
  return s && s->plugin;
}

}  // namespace tavimo
