// An engine test program links no game, so it names what the engine writes itself, as a game
// hands the names to the host: the same names the game's programs use.
#include "engine/core/identity.h"

namespace {

[[maybe_unused]] const bool kNamed = (eng::set_identity(eng::Identity{.title = "Tavimo",
                                                                      .program = "tavimo",
                                                                      .data_env = "TAVIMO_DATA_DIR",
                                                                      .saves_folder = "Tavimo",
                                                                      .photos_folder = "Tavimo",
                                                                      .photo_name = "Tavimo",
                                                                      .user_agent = "Tavimo"}),
                                      true);

}  // namespace
