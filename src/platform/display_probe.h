// Why the display named by WAYLAND_DISPLAY or DISPLAY cannot be used, in
// words: SDL only says that no video device was found, and Xlib writes the
// X server's own reason (say "Authorization required, but no authorization
// protocol specified") on standard error, beside the console's message
// rather than in it.
#pragma once

#include <string>

namespace platform {

// Empty when the display named is there and lets this process in; else
// the reason, naming the display: not set, not there (no socket, no server
// behind it), or refused with the server's own words. A local X display is
// asked with the connection set-up Xlib sends, with the cookie Xlib would
// take from XAUTHORITY (or ~/.Xauthority); a Wayland display is connected
// to. A remote X display (host:0) is not looked at.
std::string DisplayProblem();

}  // namespace platform
