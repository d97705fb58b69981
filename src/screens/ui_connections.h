// What the drawing layer asks of the screens (see ui/screen_hooks.h): the
// program buttons' captions from the program files, the main screen lying
// on the background, and how a screen under a pop-up is drawn again.
#pragma once

namespace screens {

// Registers the screens' answers with ui; called once at start-up.
void ConnectScreensToUi();

}  // namespace screens
