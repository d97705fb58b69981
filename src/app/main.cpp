// The operator console of the multihead weigher.
#include <string>
#include <vector>

#include "platform/error_stop.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  platform::ExitConsole(app::RunProgram(arguments));
}
