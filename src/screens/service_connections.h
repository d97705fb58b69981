// What the service functions ask of the screens (see service/screen_hooks.h,
// apply_config.h, languages.h and language_targets.h): the main screen, the
// options menu and the guards, what each configuration load and language
// load sets on the screens, and where each screen takes the messages of a
// language file.
#pragma once

namespace screens {

// Registers the screens with service; called once at start-up, before the
// first configuration load.
void ConnectScreensToService();

}  // namespace screens
