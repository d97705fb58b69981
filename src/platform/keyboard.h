// Key sources and the one wait of the console.
//
// Keys are delivered as DOS KeyCodes: 1..255 for characters (code page 437),
// 400 + scan code for extended keys (F1 459, Up 472, Alt+1 520, ...). The
// source is the SDL window's key events, or the key script named by ZELO_KEYS
// on the headless display; keys typed in the browser view (remote_view.h)
// come before either, one each time a key is asked for, and are held as a
// script's are.
#pragma once

#include <cstdint>
#include <string>

#include "platform/key_codes.h"

namespace platform {

// Chooses the key source after the display started: the script named by
// ZELO_KEYS when set, else the window's events. Returns an empty text or an
// error (unreadable script).
std::string StartKeyboard();
// After StartKeyboard: the console runs headless with no key script, so
// that no key reaches it but from the browser view or a signal.
bool NoKeySource();

// Drops the keys a held key repeated that wait unread: a key held down
// floods the buffer, and the screen should stop when it is let go. Keys
// pressed one by one stay, in order, as type-ahead (at most a keyboard
// buffer's worth).
void DiscardTypedKeys();
// Takes an Esc out of the keys typed and not yet read, wherever it stands,
// leaving the others in order; false when none waits. A script's and the
// browser's keys are held during the waits that look for it.
bool TakeTypedEscape();

// While a wait of the console drops typed keys (a command queued for the
// unit waiting to go out), a key script holds its next steps, keys, dumps
// and waits alike, and plays them once the console listens again. A person
// sees the console busy and waits; a script must be played the same way on
// a fast and on a loaded machine, and on a clean and on a noisy line. Keys
// from the window are not held: a key pressed during such a wait waits in
// the buffer for the screen. Calls nest.
void HoldScriptedKeys(bool hold);
// The same for the keys of a script only, while its other steps (waits,
// dumps, pictures, awaits) go on: for the wait of a value write, which may
// last seconds on a noisy line and shows the screen meanwhile. A script
// therefore cannot give such a write up with Esc. Calls nest.
void HoldScriptedKeysOnly(bool hold);

// A key is waiting in the keyboard buffer.
bool KeyWaiting();
// Takes the next waiting KeyCode; 0 when none waits. A finger or mouse
// button on the screen comes as one of the pointer codes of key_codes.h,
// its point then given by LastPointerPoint.
int16_t TakeKey();
ScreenPoint LastPointerPoint();
// Whether an Alt key is held down right now.
bool AltHeld();

// A break was asked for, and by whom. A person at the console (Ctrl-C or
// Ctrl-Break on the keyboard, SIGINT from the terminal, the window closed,
// a key script's "quit") is asked first where work would be lost; the
// service manager (SIGTERM, SIGHUP) and a key script played to its end are
// obeyed at once.
enum class BreakKind { None, Person, AtOnce };
BreakKind PendingBreak();
// The person who asked for the break answered that the console goes on.
void DismissPersonBreak();
bool BreakRequested();
// The break was SIGTERM: the service manager (or an administrator) stopping
// the console, a normal end rather than a fault.
bool StopSignalled();

// The wait of the link: sleeps until a registered descriptor has input, a
// time given with WakeBy has come, or at most max_ms milliseconds.
void WaitForInput(int max_ms);
// The key wait, one call between two turns of the keyboard reader: as
// WaitForInput, and also until the key source may have something (a key
// script's next step; the window's events, which have no descriptor, are
// looked at every few milliseconds). max_ms < 0: no limit of the caller's.
// Either wait ends within a second, so that a break signal that came just
// before it began is never kept waiting long.
void WaitForKeyOrInput(int max_ms);
void RegisterWaitDescriptor(int fd);
void UnregisterWaitDescriptor(int fd);
// The next wait ends by this monotonic time (ms) at the latest. Whoever
// keeps work that falls due at a time without a descriptor becoming ready
// says so here (the link: its silence timer, or work left for the next turn
// of the poll). Kept until that time has come.
void WakeBy(int64_t monotonic_ms);
// Until the monotonic time given (ms), the wait does not wake for the
// registered descriptors: the link uses it while the rest of a reply is still
// on its way over the line, so the console wakes once a turn instead of once
// a byte.
void QuietWaitDescriptorsUntil(int64_t monotonic_ms);

}  // namespace platform
