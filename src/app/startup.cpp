#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "app/console_files.h"
#include "app/console_state.h"
#include "app/console_turn.h"
#include "app/error_stop.h"
#include "app/plant_publishing.h"
#include "app/leftover_temporaries.h"
#include "app/production_record_wiring.h"
#include "app/switches.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/clock.h"
#include "platform/remote_view.h"
#include "link/machine_events.h"
#include "link/protocol_constants.h"
#include "link/console_link.h"
#include "link/link_statistics.h"
#include "link/status_poll.h"
#include "link/weighing_log.h"
#include "screens/bucket_screen_presenter.h"
#include "screens/main_screen.h"
#include "screens/status_line_presenter.h"
#include "screens/ui_connections.h"
#include "service/config_pages.h"
#include "service/backup_tab.h"
#include "service/info_window.h"
#include "service/language_targets.h"
#include "service/languages.h"
#include "service/message_file.h"
#include "service/machine_config.h"
#include "platform/key_script.h"
#include "ui/keyboard.h"
#include "ui/screen_dump.h"
#include "ui/message_texts.h"
#include "ui/render.h"

namespace app {

Switches switches;

namespace {

void HandleCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine command_line = ParseCommandLine(arguments);
  switch (command_line.outcome) {
    case CommandLine::Outcome::Run:
      switches = command_line.switches;
      return;
    case CommandLine::Outcome::Version:
      // The version line carries the machine number, so the configuration is
      // read first.
      service::LoadMachineConfig();
      ErrorStop(VersionText(service::machine_config.MachNr));
    case CommandLine::Outcome::UnknownOption:
      ErrorStop("UNKNOWN OPTION " + command_line.offending_argument);
    case CommandLine::Outcome::NotASwitch:
      std::fputs(UsageText(), stdout);
      ErrorStop("ZELO not a valid switch");
  }
}

// The console's version as the Info window shows it: the version, the unit
// protocol the console speaks and the 16 buckets that protocol carries.
std::string InfoVersionText() {
  constexpr int kBucketsOfTheProtocol = 16;
  char text[32];
  std::snprintf(text, sizeof text, "%s/%d/%d", kConsoleVersion, protocol::kProtocolVersion, kBucketsOfTheProtocol);
  return text;
}

void StopGraphics() { platform::StopDisplay(); }

void StopRemoteView() { platform::StopRemoteView(); }

// The browser view, when ZELO_REMOTE asks for it: after the display (it
// serves copies of the screen) and the keyboard (its keys join the
// keyboard's), and stopped before the display is left.
// Who typed from where, and when, goes to the audit trail like every other
// action at the console.
void AnnounceRemoteKeySession(const platform::RemoteKeySession& session, machine_events::ServiceKind kind) {
  machine_events::ServiceAction action;
  action.time_ms = platform::CalendarMs();
  action.kind = kind;
  action.access = machine_events::AccessLevel::RemoteToken;
  action.subject = session.peer_address;
  action.changes = machine_events::AllFields({{"browser", session.user_agent},
                                               {"started", std::to_string(session.started_unix_s)},
                                               {"last key", std::to_string(session.last_key_unix_s)},
                                               {"ended", std::to_string(session.ended_unix_s)},
                                               {"keys", std::to_string(session.keys)}},
                                              true);
  machine_events::Announce(action);
}

void StartRemoteView() {
  platform::SetConsoleStateSource(CurrentConsoleStateJson);
  platform::RemoteKeySessionHooks hooks;
  hooks.started = [](const platform::RemoteKeySession& session) {
    AnnounceRemoteKeySession(session, machine_events::ServiceKind::RemoteKeySessionStarted);
  };
  hooks.ended = [](const platform::RemoteKeySession& session) {
    AnnounceRemoteKeySession(session, machine_events::ServiceKind::RemoteKeySessionEnded);
  };
  platform::SetRemoteKeySessionHooks(hooks);
  if (std::string error = platform::StartRemoteViewFromEnvironment(); !error.empty()) ErrorStop(error);
  RegisterExitFunction(StopRemoteView);
}

void InitialiseGraphics() {
  ui::SetScreenGeometry(switches.LargeScreen != 0);
  const int width = switches.LargeScreen ? 800 : 640;
  const int height = switches.LargeScreen ? 600 : 480;
  if (std::string error = platform::StartDisplay(width, height); !error.empty()) ErrorStop(error);
  RegisterExitFunction(StopGraphics);
  ui::SetConsolePalette();
}

}  // namespace

void ExitDuties() {
  if (save_changed != 0) WriteSaveFile();
  if (service::machine_config.McBakLog != 0 && unit_link::WeighingLogFlushDue()) unit_link::FlushWeighingLog();
  unit_link::CloseWeighingLog();
  service::CloseMessageFile();
}

namespace {

// The screens that show the unit's live values present them as the poll
// brings them; the link writes no screen itself.
void ConnectScreensToLink() {
  screens::RegisterMainScreenPresenter();
  service::RegisterInfoWindowPresenter();
  screens::RegisterBucketScreenPresenter();
  screens::RegisterStatusLinePresenter();
}

}  // namespace

int RunProgram(const std::vector<std::string>& arguments) {
  // A break ('@', Ctrl-C, Ctrl-Break, the termination signals) ends the
  // console with the link statistics, as the DOS break handler did.
  ui::SetBreakStop(unit_link::LinkStatisticsStop);
  platform::RememberStartDirectory();
  switches.DisplayReady = 0;
  if (std::string error = platform::EnterWorkingDirectory(); !error.empty()) ErrorStop(error);
  RemoveLeftoverTemporaries();
  HandleCommandLine(arguments);
  // Before graphics: a zero span is reported on the text console.
  service::LoadMachineConfig();
  CheckProgramFiles();
  ui::SetObjectText(service::InfoWindowTable(), 497, InfoVersionText());

  screens::ConnectScreensToUi();
  service::ConnectConfigPagesToUi();
  ConnectScreensToLink();
  InitialiseGraphics();
  // Ctrl-C, Ctrl-Break and the termination signals end the console through
  // the link statistics, as the DOS break handler did.
  if (std::string error = platform::StartKeyboard(); !error.empty()) ErrorStop(error);
  platform::SetScreenDumper(ui::DumpCurrentScreen);
  OpenParameterFile();
  ReadSaveFile();
  const char* usb = std::getenv("USB");
  switches.UsbOn = (usb != nullptr && std::strcmp(usb, "ON") == 0) ? 1 : 0;
  if (service::machine_config.McBakLog != 0) unit_link::OpenWeighingLog();
  RegisterExitFunction(ExitDuties);
  // Before the running program is restored: the record hears it.
  StartProductionRecord();
  // After the record: the view stops first at the end, and the key sessions
  // it ends then still reach the audit trail.
  StartRemoteView();
  if (switches.LinkEnabled != 0) unit_link::SerialOpen();
  gfx::ClearDevice();
  unit_link::StartStatusPolling();
  // The console's turn writes its files and runs the poll's.
  ui::SetPollHook(ConsoleTurn);
  // With the console's turn installed: the publisher joins its turns.
  StartPlantPublishing();
  switches.DisplayReady = 1;
  RunConsole();
  return 0;
}

void RunConsole() {
  ui::PrepareMessageTable();
  // The USB stick entry of the backup tab by UsbOn, also with no language.
  service::ResetUsbStickEntryText();
  service::ChooseStartupLanguage();
  screens::RestoreRunningProgram();
  ui::DrawScreenBackground();
  do {
    screens::RefreshModeButtons();
  } while (screens::RunMainScreen() != 0);
}

}  // namespace app
