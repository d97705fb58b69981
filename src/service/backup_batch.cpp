/*
 * Writes the DOS batch file C:\BIN\Temp.bat for a backup, restore, install, firmware or USB
 * action, and ends the console with the batch exit code so that zelo-session carries the file out.
 * The chosen action is announced first. Its lines come from a table, with the drive letter filled
 * in, followed by a trailer of labels the lines can jump to. All writes go through one shared
 * replacing file, created by OpenTempBat and committed before the exit. Any failed write stops the
 * console with an error.
 */
#include "service/backup_batch.h"

#include <cstdio>
#include <cstdlib>
#include <span>

#include "platform/error_stop.h"
#include "link/machine_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/process.h"

namespace service {
namespace {

// The text ErrorStop shows for every failed directory creation, create, write or commit of the
// batch file.
constexpr const char* kTempBatError = "c:\\BIN\\Temp.bat";

// The lines of each action as the DOS console wrote them; "$d" stands for
// the target drive's letter and "$D" for the same letter in upper case.
struct ActionLines {
  BackupAction action;
  std::vector<const char*> lines;
};

// BatchLines copies the lines of every entry whose action matches, so an action listed twice would
// get both line sets.
const ActionLines kActions[] = {
    {BackupAction::BackupSystem,
     {
         "md $d:\\bin",
         "copy c:\\bin\\*.* $d:\\bin",
         "copy c:\\config.sys $d:\\",
         "copy c:\\autoexec.bat $d:\\",
         "md $d:\\vxwork_c",
         "copy c:\\vxwork\\*.msg $d:\\vxwork_c",
         "copy c:\\vxwork\\*.cfg $d:\\vxwork_c",
     }},
    {BackupAction::BackupPrograms,
     {
         "md $d:\\vxwork",
         "copy c:\\vxwork\\*.usr $d:\\vxwork",
         "copy c:\\vxwork\\*.mc $d:\\vxwork",
     }},
    {BackupAction::RestorePrograms,
     {
         "echo --- OLD WEIGHING PROGRAMS WILL BE LOADED ---",
         "echo ---       press CTRL-C to stop !!!       ---",
         "pause",
         "md c:\\vxwork",
         "copy $d:\\vxwork\\*.usr c:\\vxwork",
         "copy $d:\\vxwork\\*.mc c:\\vxwork",
     }},
    {BackupAction::InstallDiskette,
     {
         "cd $d:\\",
         "if exist $d:\\install.bat goto batinstall",
         "echo NO $D:\\INSTALL !!!",
         "pause",
         "goto tbend",
         ":batinstall",
         "$d:",
         "cd\\",
         "call install",
     }},
    {BackupAction::UpdateFirmware,
     {
         "cd c:\\bin",
         "mirror flash_$d.xts",
     }},
    {BackupAction::UsbStickOn,
     {
         "cd c:\\usb",
         "ctload USBASPI.SYS /V",
         "if errorlevel 1 goto NOUSB",
         "set USB=ON",
         "if (%USBDISK%)==(DONE) goto tbend",
         "set USBDISK=DONE",
         "ctload ASPIDISK.SYS /D",
         "goto tbend",
         ":NOUSB",
         "set USB=OFF",
     }},
    {BackupAction::UsbStickOff, {"FDAPM COLDBOOT"}},
};

// Turns "$d" into the drive letter and "$D" into its upper case by shifting from 'a' to 'A'. For
// example, "echo NO $D:\\INSTALL !!!" with drive 'a' becomes "echo NO A:\\INSTALL !!!". A '$'
// followed by anything else, or at the end, is copied as it is.
std::string WithDrive(std::string_view line, char drive) {
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '$' && i + 1 < line.size() && (line[i + 1] == 'd' || line[i + 1] == 'D')) {
      text += line[i + 1] == 'd' ? drive : static_cast<char>(drive - 'a' + 'A');
      ++i;
    } else {
      text += line[i];
    }
  }
  return text;
}

// One file shared by OpenTempBat, WriteTempBatLine and the commits. It stays open from OpenTempBat
// until a commit.
platform::ReplacingFile& TempBat() {
  static platform::ReplacingFile file;
  return file;
}

void CheckWritten(const std::string& error) {
  if (!error.empty()) platform::ErrorStop(kTempBatError);
}

void CommitTempBat() { CheckWritten(TempBat().Commit()); }

// On the DOS PC the start-up batch file ran Temp.bat after exit code 19; here
// zelo-session does, and tells the console so through ZELO_SESSION. A
// console started by hand says on its error output what it wrote and how to
// have it carried out, for nothing else will.
void TellHowTheBatchFileIsCarriedOut(const char* action_name, bool usb_on) {
  // Under zelo-session the session variable is set and non-empty, and nothing is printed.
  if (const char* session = std::getenv(kSessionVariable); session != nullptr && *session != '\0') return;
  const char* drive = usb_on ? "D:" : "A:";
  const char* drive_variable = usb_on ? "ZELO_DRIVE_D" : "ZELO_DRIVE_A";
  std::fprintf(stderr,
               "zelo: \"%s\" wrote %s (C:\\BIN\\Temp.bat) and ends with exit code %d.\n"
               "zelo: zelo-session carries that file out (drive %s is $%s) and starts the console again;\n"
               "zelo: this console was not started by zelo-session, so nothing was carried out. Start\n"
               "zelo:   %s=DIRECTORY %s/zelo-session [options]\n"
               "zelo: and choose \"%s\" again (README: \"The session runner and the weighing log\").\n",
               action_name, TempBatPath().c_str(), kBatchExitCode, drive, drive_variable, drive_variable,
               platform::OwnProgramDirectory().c_str(), action_name);
  std::fflush(stderr);
}

}  // namespace

// USB on targets drive d, otherwise drive a.
std::vector<std::string> BatchLines(BackupAction action, bool usb_on) {
  const char drive = usb_on ? 'd' : 'a';
  std::vector<std::string> lines;
  for (const ActionLines& entry : kActions) {
    if (entry.action != action) continue;
    for (const char* line : entry.lines) lines.push_back(WithDrive(line, drive));
  }
  return lines;
}

// Gives the ":tbend" and ":tberror" labels that the InstallDiskette and UsbStickOn lines jump to.
// The leading "goto tbend" skips the error message when the lines run through normally.
const std::vector<std::string>& TrailerLines() {
  static const std::vector<std::string> lines = {
      "goto tbend", ":tberror", "echo ERROR in generated c:\\bin\\temp.bat (check it out)", "Pause", ":tbend",
  };
  return lines;
}

std::string TempBatPath() { return platform::DriveRoot() + "/BIN/Temp.bat"; }

void OpenTempBat() {
  // A second open before the commit would mix two batch files, so it stops the console instead.
  if (TempBat().IsOpen()) platform::ErrorStop("file tempbat nog open");
  const std::string directory = platform::DriveRoot() + "/BIN";
  // On a fresh host drive root the BIN directory may not exist yet, so Create would fail without
  // it.
  if (!platform::IsDirectory(directory)) CheckWritten(platform::MakeDirectory(directory));
  CheckWritten(TempBat().Create(TempBatPath()));
}

void WriteTempBatLine(std::string_view text) {
  // CRLF line ends, as DOS batch files have them.
  const std::string line = std::string(text) + "\r\n";
  CheckWritten(TempBat().Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(line.data()), line.size())));
}

void EndWithTempBat() {
  CommitTempBat();
  platform::ExitConsole(kBatchExitCode);
}

// For callers that wrote their own lines after OpenTempBat: appends the trailer, commits and
// exits.
void FinishTempBat() {
  for (const std::string& line : TrailerLines()) WriteTempBatLine(line);
  EndWithTempBat();
}

void WriteBatchFileAndEnd(BackupAction action, bool usb_on) {
  // Indexed by the action's enum value, so this order must follow BackupAction's.
  static constexpr const char* kActionNames[] = {"Backup system",  "Backup programma's",  "Restore programma's",
                                                 "Install diskette", "Update CPU-software", "USB stick aanzetten",
                                                 "USB stick uitzetten"};
  // Told before the console ends: the exit duties write it down.
  machine_events::Announce(machine_events::ServiceAction{
      platform::CalendarMs(), machine_events::ServiceKind::BackupChosen, machine_events::AccessLevel::Operator,
      usb_on ? "D:" : "A:", {{"actie", "", kActionNames[static_cast<int>(action)]}}});
  OpenTempBat();
  for (const std::string& line : BatchLines(action, usb_on)) WriteTempBatLine(line);
  // The UpdateFirmware lines jump to no label, so its file has no trailer.
  if (action != BackupAction::UpdateFirmware)
    for (const std::string& line : TrailerLines()) WriteTempBatLine(line);
  // Committed before the stderr notice, so the path it names already holds the finished file.
  CommitTempBat();
  TellHowTheBatchFileIsCarriedOut(kActionNames[static_cast<int>(action)], usb_on);
  platform::ExitConsole(kBatchExitCode);
}

}  // namespace service
