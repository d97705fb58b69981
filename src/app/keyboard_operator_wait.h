// The console's key wait as the wait of the link's commands: every turn of
// it runs the console's loop (the poll among it), keys typed meanwhile stay
// for the screen, and a key script holds its steps while a command waits.
#pragma once

namespace app {

// Gives the console's link this wait (start-up, before anything is queued).
void UseKeyboardAsOperatorWait();

}  // namespace app
