// The files on drive C: that a batch file never writes, whatever a medium's
// install.bat says: the production record (a legal record) with its
// write-ahead files, the audit anchor and the records set aside, and the
// console's own files other than those a backup is for. A restore brings
// back programs (*.USR, *.MC), mach.cfg and message files; nothing else of
// the console's is taken from a medium.
#pragma once

#include <string>

namespace session {

// Why a batch file may not write (or make a directory at) this host path;
// empty when it may.
std::string ProtectedTarget(const std::string& host_path);

}  // namespace session
