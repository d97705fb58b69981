// The browser view's one page, plain HTML and JavaScript. It shows the
// screen at its real size or scaled, follows the event stream for each new
// screen and the state, and, when keys are enabled, sends the keys typed
// while the screen has the focus.
#pragma once

#include <string>

namespace remote {

std::string RemoteViewPage(bool keys_enabled);

}  // namespace remote
