// Internal to the platform layer: what the browser view's server threads and
// the console's thread share. Each part guards itself.
#pragma once

#include <memory>

#include "platform/remote_view.h"
#include "platform/screen_mirror.h"
#include "platform/wake_signal.h"

namespace platform {

struct RemoteViewShared {
  explicit RemoteViewShared(std::shared_ptr<RemoteViewRules> view_rules) : rules(std::move(view_rules)) {}

  ScreenMirror mirror;
  // Readable when keys from the network wait for the console.
  WakeSignal key_wake;
  std::shared_ptr<RemoteViewRules> rules;
};

}  // namespace platform
