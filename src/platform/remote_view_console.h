// Internal to the platform layer: the console thread's side of the browser
// view, called by the display (once per present) and the keyboard (each
// turn of the wait). All of it does nothing while the view is off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Copies the screen for the viewers when it changed, with the console's state.
void MirrorScreenForRemoteView();

bool RemoteKeyWaiting();
int16_t TakeRemoteKey();  // 0 when none waits
// The guard of the screen shown (RemoteKeyGuard), for the server's threads.
void CurrentRemoteKeyGuard(std::string& reason, std::vector<int16_t>& lets_through);
// Readable when keys came from the network; -1 while the view is off.
int RemoteKeyWakeDescriptor();
void ClearRemoteKeyWake();

// Hands on the view's events (key sessions) through its rules. Returns the
// monotonic time by which the wait must end so that an idle session is
// ended on time, or -1.
int64_t DeliverRemoteKeySessionEvents();

}  // namespace platform
