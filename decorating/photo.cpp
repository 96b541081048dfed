#include "decorating/photo.h"

namespace tavimo {

void install_photo(GameState& state) {}

}  // namespace tavimo
