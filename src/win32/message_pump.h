// The window thread's wait for work running elsewhere (a store exchange): the
// thread keeps taking its messages, so the windows paint and Windows never
// sees them as hung, but the customer's input acts only on Exit and the main
// window's frame (moving it, its close box) until the wait ends.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orvane::win32 {

enum class PumpResult { Signalled, TimedOut, Quit };

// Waits until event is signalled or the tick count (GetTickCount64) reaches
// deadline. The window's own messages (WM_APP and up) that arrive meanwhile
// are held back and posted again when the wait ends, so that no work they
// start runs inside it; those that only draw (kFirstDrawingMessage on) are
// handled at once. Quit when the program is ending (a WM_QUIT, which
// stays in the queue for the outer loops, or one seen before).
PumpResult pumpUntil(HANDLE event, std::uint64_t deadline);

// A wait of pumpUntil is running on this thread.
bool pumping();

// The program is ending: the quit message was posted. No box or dialog
// opens any more and every wait ends at once.
void noteQuit();
bool quitRequested();

}  // namespace orvane::win32
