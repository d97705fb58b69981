#include "platform/error_stop.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/display.h"

namespace platform {
namespace {

std::vector<ExitFunction>& ExitFunctions() {
  static std::vector<ExitFunction> functions;
  return functions;
}

}  // namespace

void RegisterExitFunction(ExitFunction function) { ExitFunctions().push_back(function); }

void ExitConsole(int code) {
  auto& functions = ExitFunctions();
  // Each duty is taken off the list before it runs, so a duty that ends in
  // ErrorStop does not run again and the ones after it still do.
  while (!functions.empty()) {
    ExitFunction function = functions.back();
    functions.pop_back();
    function();
  }
  std::fflush(stdout);
  std::exit(code);
}

void ErrorStop(const std::string& text, const std::string& explanation) {
  platform::StopDisplay();
  std::fflush(stdout);
  std::fprintf(stderr, "%s", explanation.c_str());
  std::fflush(stderr);
  ErrorStop(text);
}

void ErrorStop(const std::string& text) {
  platform::StopDisplay();
  std::printf("\n\n%s\n", text.c_str());
  std::printf("\nERROR STOP\n\n");
  std::fflush(stdout);
  ExitConsole(1);
}

void CleanStop(const std::string& text, const std::string& explanation) {
  platform::StopDisplay();
  std::fflush(stdout);
  std::fprintf(stderr, "%s", explanation.c_str());
  std::fflush(stderr);
  std::printf("\n\n%s\n", text.c_str());
  std::printf("\nSTOPPED\n\n");
  std::fflush(stdout);
  ExitConsole(0);
}

}  // namespace platform
