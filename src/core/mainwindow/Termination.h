#pragma once
// The end on a termination signal (SIGTERM of a logout or a service stop, SIGINT, SIGHUP): the
// program ends in order within moments, wherever it stands, even inside a modal window. The open
// work is rolled back, never committed; the INI keys of a close are written; the exit code is 0.

namespace tarvo::core {

class TMainForm;

// Catches the three signals for `form` (from then on, for the life of the process). The handler
// only writes to a pipe; the main window's event loop, or the loop of any window on top of it,
// does the rest. False when the pipe cannot be made (the signals then keep their default).
bool EndOnTerminationSignals(TMainForm& form);

}  // namespace tarvo::core
