#pragma once
// The window's start-up, timed: each phase's end since the host began, on stderr, when
// PROGRAM_START_TIMES is set (PROGRAM the identity's, in capitals); and
// PROGRAM_EXIT_AFTER_FIRST_FRAME, which ends a window session right after its first presented
// frame (launch measurements: process start to first frame). Read once, after the identity is set.
namespace eng::host {

// Notes that the phase NAME ended now (printed only when asked for).
void start_phase(const char* name);
// Whether the window should close after presenting its first frame.
bool exit_after_first_frame();
// Called once the first frame is presented: with the switch above on, says so on stdout with
// the CPU time the process has used so far ("first frame: cpu SECONDS"), for a measurer that
// tells launch from the teardown after it.
void first_frame_presented();

}  // namespace eng::host
