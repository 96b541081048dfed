#include "puzzle/puzzle.h"

namespace tavimo {

void install_puzzle(GameState& state) {}

}  // namespace tavimo
