/*
 * Gives the engine one fixed identity record, built on the first call and handed out by reference
 * afterwards, with its version taken from the TAVIMO_VERSION macro.
 */
#include "shell/identity.h"

namespace tavimo {

const eng::Identity& game_identity() {
  static const eng::Identity id{.title = "Tavimo",
                                .program = "tavimo",
                                .data_env = "TAVIMO_DATA_DIR",
                                .saves_folder = "Tavimo",
                                .photos_folder = "Tavimo",
                                .photo_name = "Tavimo",
                                .user_agent = "Tavimo",
                                .version = TAVIMO_VERSION};
  return id;
}

}  // namespace tavimo
