#include "cooking/eating.h"

namespace tavimo {

void install_eating(GameState& state) {}

}  // namespace tavimo
