// One turn of the console's loop: the keyboard reader runs it on every turn
// of every key wait.
#pragma once

namespace app {

// Puts the save file on the disk when a record in it changed, or else the
// weighing log when a record was written to it, lets the link's status poll
// take its step, then offers the plant's publisher the state (the list is
// in console_turn.cpp). A turn reached from inside a turn (a box the turn
// shows waits for a key) returns at once.
void ConsoleTurn();

}  // namespace app
