// The browser view's one page, plain HTML and JavaScript. It shows the
// screen at its real size or scaled (fitted on a touch screen or a small
// window), follows the event stream for each new screen and the state, says
// its own words in the console's language, and, when keys are enabled,
// sends the keys typed while the screen has the focus and the taps on the
// picture, with the token kept for the browser tab's life.
#pragma once

#include <string>

namespace remote {

std::string RemoteViewPage(bool keys_enabled);

}  // namespace remote
