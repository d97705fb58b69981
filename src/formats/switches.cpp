#include "formats/switches.h"

namespace formats {

Switches switches;

}  // namespace formats
