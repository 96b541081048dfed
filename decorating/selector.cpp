#include "decorating/selector.h"

namespace tavimo {

void install_selector(GameState& state) {}

}  // namespace tavimo
