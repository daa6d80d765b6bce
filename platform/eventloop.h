// Nested event loops and the locks held across them.
//
// A message box, a modal dialog or a wait that pumps events runs the event
// loop for as long as it lasts. A thread that holds a lock meanwhile keeps
// every other thread that needs the lock waiting on the user: the
// registry's thread stops polling and sending. Each place that runs such a
// loop announces it here first; the owner of a lock that must never be held
// across one (the registry) installs a check that finds it held.
#pragma once

namespace plat {

using EventLoopCheck = void (*)(const char* what);

// Installs the check (null removes it); returns the previous one.
EventLoopCheck SetEventLoopCheck(EventLoopCheck check);

// Called by the calling thread just before it runs a nested event loop or
// waits pumping events; what names it ("a message box", ...).
void EnteringEventLoop(const char* what);

// How many nested event loops the calling thread has announced so far. Two
// equal counts taken by one thread mean that nothing ran in between that
// could have waited on the user or let other commands run: what the thread
// learned from the device at the first is as fresh as its own work since.
unsigned long EventLoopsEntered();

}  // namespace plat
