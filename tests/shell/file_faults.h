#pragma once
// Failures injected into the C library's file calls of one folder, so the real write path can
// be made to fail, or the process to die, at each of its steps.
#include <string>

namespace tavimo::testing {

// SyncFolder: the sync of the folder after the rename (the new content is then in place).
enum class FileStep { Open, Write, Sync, Close, Rename, SyncFolder };
enum class FaultKind { Fail, Crash };

// The steps before the new content is in place.
inline constexpr FileStep kFileSteps[] = {FileStep::Open, FileStep::Write, FileStep::Sync,
                                          FileStep::Close, FileStep::Rename};
const char* to_string(FileStep step);

// Arms one fault for files created under `dir`. Fail: the step reports an error (a write
// writes half its bytes). Crash: the process ends with exit code 77 at that step (a write
// first writes half its bytes).
void arm_file_fault(const std::string& dir, FileStep step, FaultKind kind);
void disarm_file_faults();
// Steps performed on armed files since arming.
int file_steps_seen();

inline constexpr int kCrashExitCode = 77;

}  // namespace tavimo::testing
