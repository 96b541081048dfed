#pragma once
// The toys' play while the dish is eaten: the bike rides a curve, the car drives off, the duck
// wobbles and the tower's rings fly away one a touch, each ending in a pop-away.
//
// Each toy is one row of a table keyed by its catalogue name: what its copy carries besides its
// picture, what a touch does and how it comes back to rest. Whatever a toy starts is keyed by
// the copy (its nodes for transitions, its owner for delays), so cancelling the copy's motion
// leaves nothing running that could touch it afterwards.
#include "play/game_state.h"

namespace tavimo::toys {

// Adds what a new copy of a toy carries besides its picture (the tower's rings, centred on it).
// Nothing for a copy that is no toy.
void dress(PlacedItem& item);

// The play handler of a toy copy while the dish is eaten. Consumes every touch it is given.
bool touch(GameState& state, const PlacedItemPtr& item, const eng::TouchEvent& ev);

// Puts a copy whose motion is cancelled back at rest (the tower's count, picture and rings).
// Nothing for a toy that keeps no play state of its own.
void rest(PlacedItem& item);

}  // namespace tavimo::toys
