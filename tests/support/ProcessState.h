// The process-wide state that tests change (settings of the host's libraries, their test hooks
// and the plug-in's process-wide caches), put back before and after every test as a new process
// has it. ctest runs every test in its own process; a test binary run directly runs all its
// tests in one, and passes there too.
#pragma once

namespace testsupport {

using StateReset = void (*)();

// Adds a reset to those ResetProcessState runs, after the host libraries' own and after those
// added before it. For the static initialiser of a support source; answers true.
bool AddStateReset(StateReset reset);

// Puts the process-wide state back as it was when the process started.
void ResetProcessState();

// Records the state the process started with; called once, before the first test.
void RecordStartingState();

}  // namespace testsupport
