// Delivers plat window messages on the GUI thread through the Qt event loop.
#pragma once

namespace plat {

// Call on the GUI thread once a QCoreApplication exists: from then on every
// message posted to a window of this thread (from any thread) is delivered
// by the Qt event loop. Messages for windows of other threads are still
// delivered when those threads pump.
void InstallQtMessageDelivery();
// Stops the delivery through Qt (before the application object goes).
void RemoveQtMessageDelivery();

}  // namespace plat
