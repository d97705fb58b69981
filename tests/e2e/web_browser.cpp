/*
 * Drives a headless Chromium for end-to-end tests by talking to chromedriver over WebDriver's
 * JSON-over-HTTP protocol. Each constructor calls Start, which launches chromedriver on a free
 * loopback port, polls it until it is ready and then opens one browser session; any failure on the
 * way is kept in error_. Every later action builds a WebDriver request, sends it through Call and
 * judges the answer. Most commands count as done when the answer's "value" is null. The destructor
 * ends the session before it stops the driver process.
 */
#include "web_browser.h"

#include <httplib.h>

#include <cmath>
#include <fstream>

#include "support/network.h"
#include "support/processes.h"
#include "support/test_support.h"

namespace e2e {

namespace {

constexpr const char* kChromium = "/usr/bin/chromium";
constexpr const char* kChromeDriver = "/usr/bin/chromedriver";
// Milliseconds Start keeps polling /status before it gives up on the driver.
constexpr int kDriverStartMs = 20000;
// The element reference key of the WebDriver standard.
constexpr const char* kElementKey = "element-6066-11e4-a52e-4f735466cecf";

// Decodes four 6-bit digits into three bytes and skips any character outside the alphabet. For
// example, "TWE=" gives T=19, W=22 and E=4. After W there are 12 bits, so (bits>>4) gives 0x4D 'M'
// and 4 bits are left. After E there are 10 bits, so (bits>>2)&0xFF gives 0x61 'a'. '=' adds
// nothing, so the result is "Ma".
std::string DecodeBase64(const std::string& text) {
  std::string bytes;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    // This also ends decoding cleanly: leftover bits fewer than 8 at the end are dropped, never
    // emitted.
    if (value < 0) continue;  // padding, line breaks
    bits = (bits << 6) | static_cast<unsigned>(value);
    count += 6;
    // count holds how many low bits of bits are still unused, always between 0 and 6 after a byte
    // is taken. The & 0xFF discards older bits that are still held above them.
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return bytes;
}

}  // namespace

// Both the browser and the driver must exist; Start checks this before it launches anything.
bool WebBrowserInstalled() {
  return test_support::FileExists(kChromium) && test_support::FileExists(kChromeDriver);
}

// Forces a device scale factor of 1, so the window size given is the screenshot size in pixels.
WebBrowser::WebBrowser(const std::string& directory, int width, int height) {
  // Whole pixels in sRGB: what the browser shows can be compared with the
  // console's own picture byte for byte.
  Start(directory,
        {"--force-device-scale-factor=1", "--window-size=" + std::to_string(width) + "," + std::to_string(height)},
        nullptr);
}

// No window size is passed; the page size and pixel ratio come from the tablet's mobile emulation,
// with touch on.
WebBrowser::WebBrowser(const std::string& directory, const Tablet& tablet) {
  const nlohmann::json emulation = {{"deviceMetrics",
                                     {{"width", tablet.width},
                                      {"height", tablet.height},
                                      {"pixelRatio", tablet.pixel_ratio},
                                      {"touch", true},
                                      {"mobile", true}}},
                                    {"userAgent",
                                     "Mozilla/5.0 (Linux; Android 13; Tablet) AppleWebKit/537.36 (KHTML, like Gecko) "
                                     "Chrome/120.0 Safari/537.36"}};
  Start(directory, {}, emulation);
}

// On every failure path this sets error_ and leaves session_ empty. Without a client, Call answers
// an empty value, so later commands report failure instead of reaching a driver.
void WebBrowser::Start(const std::string& directory, const std::vector<std::string>& arguments,
                       const nlohmann::json& emulation) {
  if (!WebBrowserInstalled()) {
    error_ = "chromium and chromium-driver are not installed";
    return;
  }
  const int port = test_support::FreeLoopbackPort();
  log_path_ = directory + "/chromedriver.log";
  // The driver's output and errors both go to one log, which is quoted in error_ when start-up
  // fails.
  driver_ = test_support::StartProgram({kChromeDriver, "--port=" + std::to_string(port)}, {}, log_path_, log_path_);
  client_ = std::make_unique<httplib::Client>("127.0.0.1", port);
  // Each request waits up to 60 seconds for an answer.
  client_->set_read_timeout(60, 0);
  const bool ready = test_support::WaitUntil(kDriverStartMs, [&] {
    const auto result = client_->Get("/status");
    // The body is parsed without exceptions. The driver counts as ready only on HTTP 200 with
    // value.ready true.
    return result && result->status == 200 && nlohmann::json::parse(result->body, nullptr, false)["value"]["ready"] == true;
  });
  if (!ready) {
    error_ = "chromedriver did not start: " + test_support::ReadFileText(log_path_);
    return;
  }
  // The profile lives in the given directory, so browsers started for different directories share
  // no profile.
  nlohmann::json args = {"--headless=new",       "--no-sandbox",    "--disable-gpu",
                         "--disable-dev-shm-usage", "--hide-scrollbars", "--force-color-profile=srgb",
                         "--no-first-run",          "--user-data-dir=" + directory + "/browser-profile"};
  for (const std::string& argument : arguments) args.push_back(argument);
  nlohmann::json options = {{"binary", kChromium}, {"args", args}};
  // The window-size constructor passes nullptr, which becomes a null json, so only the tablet
  // constructor adds mobileEmulation.
  if (!emulation.is_null()) options["mobileEmulation"] = emulation;
  const nlohmann::json capabilities = {
      {"capabilities", {{"alwaysMatch", {{"browserName", "chrome"}, {"goog:chromeOptions", options}}}}}};
  // Call lifts "value" out when it holds a sessionId, so the id is read at the top level here.
  const nlohmann::json answer = Call("POST", "/session", capabilities);
  if (answer.contains("sessionId") && answer["sessionId"].is_string()) {
    session_ = answer["sessionId"];
  } else {
    error_ = "no browser session: " + answer.dump() + "\n" + test_support::ReadFileText(log_path_);
  }
}

WebBrowser::~WebBrowser() {
  // The session is deleted first because that delete is itself a request to the driver that is
  // stopped next.
  if (!session_.empty()) Call("DELETE", "/session/" + session_, nullptr);
  if (driver_ > 0) test_support::StopProcessGroup(driver_);
}

// GET and DELETE ignore body; any other method is sent as POST with body as JSON. With no client
// it returns an empty value. With no HTTP answer, or a body that is not JSON, it returns an object
// holding "error".
nlohmann::json WebBrowser::Call(const std::string& method, const std::string& path, const nlohmann::json& body) {
  if (!client_) return {};
  httplib::Result result = method == "GET"      ? client_->Get(path.c_str())
                           : method == "DELETE" ? client_->Delete(path.c_str())
                                                : client_->Post(path.c_str(), body.dump(), "application/json");
  if (!result) return {{"error", "no answer from chromedriver"}};
  nlohmann::json answer = nlohmann::json::parse(result->body, nullptr, false);
  if (answer.is_discarded()) return {{"error", result->body}};
  // The new session's answer carries its id inside "value".
  if (answer.contains("value") && answer["value"].is_object() && answer["value"].contains("sessionId"))
    return answer["value"];
  return answer;
}

bool WebBrowser::Open(const std::string& url) {
  const nlohmann::json answer = Call("POST", "/session/" + session_ + "/url", {{"url", url}});
  // A WebDriver command with no result answers value null; an error answers an object, so this
  // returns false.
  return answer.contains("value") && answer["value"].is_null();
}

std::string WebBrowser::Element(const std::string& css_selector) {
  const nlohmann::json answer =
      Call("POST", "/session/" + session_ + "/element", {{"using", "css selector"}, {"value", css_selector}});
  // An empty string means the element was not found; a found reference is used in later element
  // paths.
  if (!answer.contains("value") || !answer["value"].is_object() || !answer["value"].contains(kElementKey)) return {};
  return answer["value"][kElementKey];
}

bool WebBrowser::Click(const std::string& element) {
  const nlohmann::json answer =
      Call("POST", "/session/" + session_ + "/element/" + element + "/click", nlohmann::json::object());
  return answer.contains("value") && answer["value"].is_null();
}

WebBrowser::Box WebBrowser::Rect(const std::string& element) {
  const nlohmann::json answer = Call("GET", "/session/" + session_ + "/element/" + element + "/rect", nullptr);
  if (!answer.contains("value") || !answer["value"].is_object()) return {};
  const nlohmann::json& rect = answer["value"];
  // Missing fields become 0.0.
  return {rect.value("x", 0.0), rect.value("y", 0.0), rect.value("width", 0.0), rect.value("height", 0.0)};
}

// A click is a drag of zero length: press and release at one point.
bool WebBrowser::ClickAt(const std::string& element, int x, int y) { return DragAt(element, x, y, x, y); }

bool WebBrowser::DragAt(const std::string& element, int x, int y, int to_x, int to_y, int hold_ms) {
  return Pointer(element, "mouse", x, y, to_x, to_y, hold_ms);
}

bool WebBrowser::TouchAt(const std::string& element, int x, int y) { return Pointer(element, "touch", x, y, x, y, 0); }

// x and y are offsets from the element's top-left corner. For example, box.x 10.5 plus x 20 is
// floored to 30 in the window.
bool WebBrowser::Pointer(const std::string& element, const char* type, int x, int y, int to_x, int to_y, int hold_ms) {
  const Box box = Rect(element);
  // The page is not scrolled: the element's place on the page is its place
  // in the window (the viewport), where the pointer is moved to.
  const auto move = [&](int along_x, int along_y) {
    return nlohmann::json{{"type", "pointerMove"},
                          {"duration", 0},
                          {"origin", "viewport"},
                          {"x", static_cast<int>(std::floor(box.x + along_x))},
                          {"y", static_cast<int>(std::floor(box.y + along_y))}};
  };
  // The steps are: move, press, an optional pause, a midpoint move if the pointer travels, a final
  // move, then release. Going from (0,0) to (100,40) passes (50,20); odd sums are truncated by
  // integer division.
  nlohmann::json steps = {move(x, y), {{"type", "pointerDown"}, {"button", 0}}};
  if (hold_ms > 0) steps.push_back({{"type", "pause"}, {"duration", hold_ms}});
  // Halfway first, as a hand moves.
  if (to_x != x || to_y != y) steps.push_back(move((x + to_x) / 2, (y + to_y) / 2));
  steps.push_back(move(to_x, to_y));
  steps.push_back({{"type", "pointerUp"}, {"button", 0}});
  const nlohmann::json actions = {
      {"actions",
       {{{"type", "pointer"}, {"id", type}, {"parameters", {{"pointerType", type}}}, {"actions", steps}}}}};
  const nlohmann::json answer = Call("POST", "/session/" + session_ + "/actions", actions);
  return answer.contains("value") && answer["value"].is_null();
}

nlohmann::json WebBrowser::Script(const std::string& script) {
  const nlohmann::json answer =
      Call("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", nlohmann::json::array()}});
  // The script runs with no arguments; its return value comes back as is, or null when there is no
  // "value".
  return answer.contains("value") ? answer["value"] : nlohmann::json();
}

bool WebBrowser::Reload() {
  const nlohmann::json answer = Call("POST", "/session/" + session_ + "/refresh", nlohmann::json::object());
  return answer.contains("value") && answer["value"].is_null();
}

bool WebBrowser::Type(const std::string& element, const std::string& text) {
  const nlohmann::json answer = Call("POST", "/session/" + session_ + "/element/" + element + "/value", {{"text", text}});
  return answer.contains("value") && answer["value"].is_null();
}

// Key down then key up on one keyboard source; key is a WebDriver key value.
bool WebBrowser::PressKey(const std::string& key) {
  const nlohmann::json actions = {
      {"actions",
       {{{"type", "key"},
         {"id", "keyboard"},
         {"actions", {{{"type", "keyDown"}, {"value", key}}, {{"type", "keyUp"}, {"value", key}}}}}}}};
  const nlohmann::json answer = Call("POST", "/session/" + session_ + "/actions", actions);
  return answer.contains("value") && answer["value"].is_null();
}

std::string WebBrowser::Text(const std::string& element) {
  const nlohmann::json answer = Call("GET", "/session/" + session_ + "/element/" + element + "/text", nullptr);
  // An empty string stands for both no text and a failed request.
  return answer.contains("value") && answer["value"].is_string() ? answer["value"].get<std::string>() : "";
}

// The screenshot arrives as base64 text; its decoded bytes are written to path, and true is
// returned once that text came back.
bool WebBrowser::Screenshot(const std::string& path) {
  const nlohmann::json answer = Call("GET", "/session/" + session_ + "/screenshot", nullptr);
  if (!answer.contains("value") || !answer["value"].is_string()) return false;
  std::ofstream(path, std::ios::binary) << DecodeBase64(answer["value"].get<std::string>());
  return true;
}

}  // namespace e2e
