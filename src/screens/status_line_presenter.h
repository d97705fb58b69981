// The status line (object 131) of every screen that has one: built from the
// unit's status block when the page the screen shows comes in, red with its
// alarm text, and red with the link error while the link is down.
#pragma once

namespace screens {

// Registers the presenter with the link (start-up).
void RegisterStatusLinePresenter();

}  // namespace screens
