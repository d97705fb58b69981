// The console replaces each of its files through a temporary file beside it
// (written, flushed, renamed over the old one). A console killed or cut off
// from its power in the middle leaves the old file whole and the temporary
// file beside it; the next start clears those away.
#pragma once

namespace app {

// Removes the temporary files of the console's own files: in c:\vxwork (save,
// parameter and configuration files, the programs and their .MC files), in
// c:\ (the weighing log) and in c:\BIN (the backup tab's batch file).
// Nothing else is touched. Call once the working directory is entered.
void RemoveLeftoverTemporaries();

}  // namespace app
