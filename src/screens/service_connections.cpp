#include "screens/service_connections.h"

#include <utility>

#include "screens/access_codes.h"
#include "screens/log_in_prompt.h"
#include "screens/user_management_screen.h"
#include "screens/user_session.h"
#include "users/permission.h"
#include "screens/basic_settings_screen.h"
#include "screens/bucket_rows.h"
#include "screens/calibration_screen.h"
#include "screens/counts_screens.h"
#include "screens/hand_mode_guard.h"
#include "screens/main_screen.h"
#include "screens/options_menu.h"
#include "screens/overweight_statistics_screen.h"
#include "screens/production_screen.h"
#include "screens/program_edit_screen.h"
#include "screens/test_screen.h"
#include "service/apply_config.h"
#include "service/language_targets.h"
#include "service/languages.h"
#include "service/machine_config.h"
#include "service/screen_hooks.h"

namespace screens {

void ConnectScreensToService() {
  static bool connected = false;
  if (connected) return;
  connected = true;

  service::ScreenHooks hooks;
  hooks.main_screen = MainScreenTable;
  hooks.options_menu = OptionsMenu;
  hooks.ask_service_password = AskServicePassword;
  hooks.require_hand_mode = RequireHandMode;
  service::SetScreenHooks(hooks);

  // Each load of the machine configuration, among the pages' own steps.
  using service::ConfigStage;
  service::AddConfigHook(ConfigStage::AfterPageMasks,
                         [] { ApplyConfigToBasicSettingsScreen(formats::machine_config.Lbs != 0); });
  service::AddConfigHook(ConfigStage::AfterScaleInterval, ApplyConfigToProgramEditScreen);
  service::AddConfigHook(ConfigStage::AfterMachineNumber, ApplyConfigToMainScreen);
  // The test value choice (TestInfo) and the buckets above Banen on the
  // calibration and test screens.
  service::AddConfigHook(ConfigStage::AfterMachineNumber, ApplyConfigToBucketScreens);

  // Each language load, once its messages are in.
  using service::LanguageStage;
  service::AddLanguageHook(LanguageStage::BeforeWeightFormat, ShowTestUnitOfLanguage);
  service::AddLanguageHook(LanguageStage::BeforeWeightFormat, ShowWeightsOfLanguage);
  service::AddLanguageHook(LanguageStage::AfterWeightFormat, [](char) { ApplyProgramEditUnits(); });

  for (service::ScreenLanguage screen :
       {MainScreenLanguage(), ProgramEditLanguage(), TestScreenLanguage(), CalibrationLanguage(),
        BasicSettingsLanguage(), CountsLanguage(), ResetCountsLanguage(), OverweightStatisticsLanguage(),
        AccessCodeLanguage(), PasswordLanguage(), ProductionLanguage(), OptionsMenuLanguage(), LogInLanguage(),
        UserManagementLanguage()})
    service::AddScreenLanguage(std::move(screen));
  // The role check before every protected action (it lets everything
  // through while named users are off).
  users::SetPermissionCheck(MayDo);
}

}  // namespace screens
