// A record of what became of each command the console queued for the
// weighing unit, for long runs that compare it with what the unit received.
// ZELO_QUEUE_LOG names a file that gets one line per event, appended and
// written through at once, so that the record is whole up to the moment the
// console ended, however it ended. Without the variable nothing is written.
#pragma once

#include <string_view>

namespace platform {

// Appends one line (the newline is added). Does nothing when no log is asked
// for, or when the file cannot be opened (then once said on stderr).
void AppendToQueueLog(std::string_view line);

}  // namespace platform
