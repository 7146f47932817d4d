#pragma once
// SIGTERM and SIGINT end the game the way a closed window does: the handler
// only raises a flag, and the next frame's end quits (the quit handlers run
// and the store is written) instead of the process dying mid-frame.
namespace eng {

// A run that has not ended this long after the signal (a frame that never
// ends) is ended by the handlers, whatever it is doing.
inline constexpr int kQuitGraceMs = 1000;

// Installs the handlers (before the window opens, so that it keeps them).
void InstallQuitSignals();
// True once SIGTERM or SIGINT arrived.
bool QuitSignalled();
// The signal that arrived first; 0 before any.
int QuitSignal();
// Forgets an arrived signal (tests).
void ClearQuitSignal();

}  // namespace eng
