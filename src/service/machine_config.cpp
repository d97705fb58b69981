#include "service/machine_config.h"

namespace service {

MachineConfig machine_config;

}  // namespace service
