#include "decorating/placing.h"

namespace tavimo {

void install_placing(GameState& state) {}

}  // namespace tavimo
