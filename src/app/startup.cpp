#include "app/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/command_line.h"
#include "formats/console_files.h"
#include "app/console_state.h"
#include "app/console_turn.h"
#include "app/keyboard_operator_wait.h"
#include "platform/error_stop.h"
#include "app/plant_publishing.h"
#include "app/leftover_temporaries.h"
#include "app/production_record_wiring.h"
#include "app/user_command.h"
#include "formats/switches.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/clock.h"
#include "platform/remote_view.h"
#include "remote/start_remote_view.h"
#include "link/machine_events.h"
#include "link/protocol_constants.h"
#include "link/console_link.h"
#include "link/link_statistics.h"
#include "link/status_poll.h"
#include "link/weighing_log.h"
#include "screens/basic_settings_apply.h"
#include "screens/bucket_screen_presenter.h"
#include "screens/main_screen.h"
#include "screens/user_session.h"
#include "screens/service_connections.h"
#include "screens/status_line_presenter.h"
#include "screens/ui_connections.h"
#include "service/config_pages.h"
#include "service/backup_tab.h"
#include "service/info_window.h"
#include "service/language_targets.h"
#include "service/languages.h"
#include "service/message_file.h"
#include "service/machine_config.h"
#include "platform/command_help.h"
#include "platform/key_script.h"
#include "ui/keyboard.h"
#include "ui/message_box.h"
#include "ui/screen_dump.h"
#include "ui/message_texts.h"
#include "ui/render.h"
#include "users/user_settings.h"

namespace app {

namespace {

void HandleCommandLine(const std::vector<std::string>& arguments) {
  const CommandLine command_line = ParseCommandLine(arguments);
  switch (command_line.outcome) {
    case CommandLine::Outcome::Run:
      formats::switches = command_line.switches;
      return;
    case CommandLine::Outcome::Version:
      // The version line carries the machine number, so the configuration is
      // read first.
      service::LoadMachineConfig();
      platform::ErrorStop(VersionText(formats::machine_config.MachNr));
    case CommandLine::Outcome::UnknownOption:
      // The stop's own lines stay as ever; the person at the shell is told
      // where the options are listed (-h and -? are no options of it).
      platform::ErrorStop("UNKNOWN OPTION " + command_line.offending_argument,
                          "zelo: " + command_line.offending_argument +
                              " is not an option of the console; zelo --help lists its options\n");
    case CommandLine::Outcome::NotASwitch:
      std::fputs(UsageText(), stdout);
      platform::ErrorStop("ZELO not a valid switch");
  }
}

// The console's version as the Info window shows it: the version, the unit
// protocol the console speaks and the 16 buckets that protocol carries.
std::string InfoVersionText() {
  constexpr int kBucketsOfTheProtocol = 16;
  char text[32];
  std::snprintf(text, sizeof text, "%s/%d/%d", formats::kConsoleVersion, protocol::kProtocolVersion, kBucketsOfTheProtocol);
  return text;
}

void StopGraphics() { platform::StopDisplay(); }

void StopRemoteView() { platform::StopRemoteView(); }

// The browser view, when ZELO_REMOTE asks for it: after the display (it
// serves copies of the screen) and the keyboard (its keys join the
// keyboard's), and stopped before the display is left.
// Who typed from where, and when, goes to the audit trail like every other
// action at the console.
void AnnounceRemoteKeySession(const remote::RemoteKeySession& session, machine_events::ServiceKind kind) {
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
  remote::KeySessionHooks hooks;
  hooks.started = [](const remote::RemoteKeySession& session) {
    AnnounceRemoteKeySession(session, machine_events::ServiceKind::RemoteKeySessionStarted);
    screens::RemoteKeySessionBegins();
  };
  hooks.ended = [](const remote::RemoteKeySession& session) {
    screens::RemoteKeySessionEnds();
    AnnounceRemoteKeySession(session, machine_events::ServiceKind::RemoteKeySessionEnded);
  };
  if (std::string error = remote::StartRemoteViewFromEnvironment(hooks); !error.empty()) platform::ErrorStop(error);
  platform::RegisterExitFunction(StopRemoteView);
}

// Headless with no key script the console would run on without a word
// until it ends: it says once that it runs and where its screen can be seen.
void SayWhereTheScreenIs() {
  if (!platform::NoKeySource()) return;
  std::string where;
  if (platform::RemoteViewRunning()) {
    const char* address = std::getenv("ZELO_REMOTE");
    where = "its screen is in the browser view on port " + std::to_string(platform::RemoteViewPort()) +
            " (ZELO_REMOTE=" + (address != nullptr ? address : "") + ")";
  } else {
    where = "nothing shows its screen: ZELO_REMOTE shows it in a browser, ZELO_KEYS plays a key script";
  }
  if (const char* snapshot = std::getenv("ZELO_SNAPSHOT"); snapshot != nullptr && *snapshot != '\0')
    where += std::string("; a picture of it goes to ") + snapshot + " when the console ends";
  const std::string line = "zelo: running headless, without a window or a key script; " + where +
                           " (see the README). Ctrl-C or SIGTERM ends it.\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void InitialiseGraphics() {
  ui::SetScreenGeometry(formats::switches.LargeScreen != 0);
  const int width = formats::switches.LargeScreen ? 800 : 640;
  const int height = formats::switches.LargeScreen ? 600 : 480;
  if (std::string error = platform::StartDisplayWhenThere(width, height); !error.empty()) platform::ErrorStop(error);
  platform::RegisterExitFunction(StopGraphics);
  ui::SetConsolePalette();
}

// The console's own files, written before anything else is stopped: the
// browser view, the plant's broker or the record never keep them waiting.
void WriteConsoleFiles() {
  if (formats::save_changed != 0) formats::WriteSaveFile();
  if (formats::machine_config.McBakLog != 0 && unit_link::WeighingLogFlushDue()) unit_link::FlushWeighingLog();
}

}  // namespace

void ExitDuties() {
  // Again: a duty that ran after the first writing may have changed them.
  WriteConsoleFiles();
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
  // Answered before anything is looked at: no ZELO_ROOT, display or unit
  // is needed for them.
  if (platform::AnswerHelpOrVersion(arguments, "zelo", HelpText(), formats::kConsoleVersion)) return 0;
  // A user added for an unattended install: no display or unit either.
  if (const auto added = AnswerUserCommand(arguments)) return *added;
  // Named users meant to be on must not run off because a setting did not
  // read.
  if (const std::string& problems = users::CurrentUserSettingsProblems(); !problems.empty())
    platform::ErrorStop(problems);
  // A break ('@', Ctrl-C, Ctrl-Break, the termination signals) ends the
  // console with the link statistics, as the DOS break handler did.
  ui::SetBreakStop(unit_link::LinkStatisticsStop);
  platform::RememberStartDirectory();
  formats::switches.DisplayReady = 0;
  if (std::string error = platform::EnterWorkingDirectory(); !error.empty()) platform::ErrorStop(error);
  // One console on these files: a second would share the unit's line and
  // take the first's temporary files for leftovers of a kill.
  if (std::string error = platform::LockStateDirectory(platform::DriveRoot() + "/vxwork"); !error.empty())
    platform::ErrorStop(error);
  RemoveLeftoverTemporaries();
  HandleCommandLine(arguments);
  // Before the first load: each load sets what it needs on the screens.
  screens::ConnectScreensToService();
  // Before graphics: a zero span is reported on the text console.
  service::LoadMachineConfig();
  formats::CheckProgramFiles();
  service::ShowConsoleVersion(InfoVersionText());

  screens::ConnectScreensToUi();
  service::ConnectConfigPagesToUi();
  ConnectScreensToLink();
  // The screens' commands wait in the key wait, whose turns run the poll.
  UseKeyboardAsOperatorWait();
  InitialiseGraphics();
  // Ctrl-C, Ctrl-Break and the termination signals end the console through
  // the link statistics, as the DOS break handler did.
  if (std::string error = platform::StartKeyboard(); !error.empty()) platform::ErrorStop(error);
  platform::SetScreenDumper(ui::DumpCurrentScreen);
  formats::OpenParameterFile();
  formats::ReadSaveFile();
  const char* usb = std::getenv("USB");
  formats::switches.UsbOn = (usb != nullptr && std::strcmp(usb, "ON") == 0) ? 1 : 0;
  if (formats::machine_config.McBakLog != 0) unit_link::OpenWeighingLog();
  platform::RegisterExitFunction(ExitDuties);
  // Before the running program is restored: the record hears it.
  StartProductionRecord();
  // After the record: the view stops first at the end, and the key sessions
  // it ends then still reach the audit trail.
  StartRemoteView();
  SayWhereTheScreenIs();
  if (formats::switches.LinkEnabled != 0) unit_link::SerialOpen();
  gfx::ClearDevice();
  unit_link::StartStatusPolling();
  // The console's turn writes its files, runs the poll's and offers the
  // publisher what the screen shows.
  ui::SetPollHook(ConsoleTurn);
  StartPlantPublishing();
  // Registered last, so it runs first on every way out.
  platform::RegisterExitFunction(WriteConsoleFiles);
  formats::switches.DisplayReady = 1;
  RunConsole();
  return 0;
}

void RunConsole() {
  ui::PrepareMessageTable();
  // The USB stick entry of the backup tab by UsbOn, also with no language.
  service::ResetUsbStickEntryText();
  service::ChooseStartupLanguage();
  // A copy of the basic settings into the programs that an earlier console
  // did not finish is finished before a program is read to be sent.
  const bool copy_finished = screens::FinishUnfinishedBasicSettingsCopy();
  screens::RestoreRunningProgram();
  ui::DrawScreenBackground();
  screens::RefreshModeButtons();
  // With named users on: nobody logged in yet, and the first administrator
  // made when there is no user.
  screens::StartUserSession();
  if (copy_finished)
    ui::ShowMessageBox(screens::MainScreenTable(), ui::MessageText(ui::MSG_ATTENTION), ui::MessageText(443), ui::BOX_OK);
  service::OfferUnfinishedConfigurationSend();
  do {
    screens::RefreshModeButtons();
  } while (screens::RunMainScreen() != 0);
}

}  // namespace app
