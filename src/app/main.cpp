// The operator console of the multihead weigher.
#include <string>
#include <vector>

#include "app/error_stop.h"
#include "app/startup.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  app::ExitConsole(app::RunProgram(arguments));
}
