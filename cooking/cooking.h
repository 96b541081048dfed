#pragma once
// The popping of step 2: the kernels in the pot, the accelerating schedule, taps on the pot.
#include <vector>

#include "cooking/stove.h"
#include "engine/core/clock.h"

namespace tavimo {

inline constexpr int kPotKernels = 100;

// Pours the corn: 100 kernels with bodies on the pot's centre, then shuffled.
void corn_cook_particles(StoveStep& step);
// Permutes in place (reseeds the run's generator from the wall clock in whole seconds first).
void shuffle(std::vector<eng::ImagePtr>& list);
// Starts the cooking timer and the progress bar's growth once the corn is in.
void start_cooking(StoveStep& step);
// One firing of the cooking timer.
void cooking_tick(StoveStep& step);
// The pot's touch handler while the heater burns; a tap counts once the corn is in.
bool touch_pot(StoveStep& step, const eng::TouchEvent& event);
// Pops piece n (from 1) of corn_pieces; nothing when there is none.
void pop_corn(StoveStep& step, int n);
// Ends the cooking: heater out, sounds faded, next button shown.
void finish_cooking(StoveStep& step);
// Cancels and forgets the cooking timer.
void stop_cooking_timer(StoveStep& step);

}  // namespace tavimo
