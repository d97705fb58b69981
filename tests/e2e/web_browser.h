// A headless Chromium, driven through chromedriver (WebDriver over HTTP), as
// a person at a browser would use the console's browser view: open the page,
// click, type, look at it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace httplib {
class Client;
}

namespace e2e {

// Whether Debian's chromium and chromium-driver are installed (the test
// step's install script puts them there).
bool WebBrowserInstalled();

class WebBrowser {
 public:
  // Starts chromedriver and a browser of width x height pixels; its files go
  // under the directory. error() says why when it could not.
  WebBrowser(const std::string& directory, int width, int height);
  // A tablet or phone as Chromium's mobile emulation makes one: a touch
  // screen of width x height CSS pixels at `pixel_ratio` device pixels
  // each, which lays a page without a viewport tag out 980 pixels wide.
  struct Tablet {
    int width = 0;
    int height = 0;
    double pixel_ratio = 2;
  };
  WebBrowser(const std::string& directory, const Tablet& tablet);
  ~WebBrowser();
  WebBrowser(const WebBrowser&) = delete;
  WebBrowser& operator=(const WebBrowser&) = delete;

  const std::string& error() const { return error_; }
  bool Open(const std::string& url);
  // The element's WebDriver id; empty when there is none.
  std::string Element(const std::string& css_selector);
  bool Click(const std::string& element);
  // Where the element lies on the page, in CSS pixels.
  struct Box {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
  };
  Box Rect(const std::string& element);
  // A mouse click (down and up) on the point (x, y) from the element's top
  // left corner, as a person clicks a place of it; the page is not scrolled.
  bool ClickAt(const std::string& element, int x, int y);
  // The same, the mouse moved to (to_x, to_y) while its button is down,
  // after holding it down for `hold_ms`.
  bool DragAt(const std::string& element, int x, int y, int to_x, int to_y, int hold_ms = 0);
  // A finger's tap (touch down and up) on the point (x, y) from the
  // element's top left corner.
  bool TouchAt(const std::string& element, int x, int y);
  // Runs the script in the page and gives back what it returned.
  nlohmann::json Script(const std::string& script);
  bool Reload();
  bool Type(const std::string& element, const std::string& text);
  // Presses and releases one key on the element that has the focus; keys
  // beyond characters by their WebDriver code ("\xee\x80\xb3" is F3).
  bool PressKey(const std::string& key);
  std::string Text(const std::string& element);
  // The browser's window as a PNG file.
  bool Screenshot(const std::string& path);

 private:
  nlohmann::json Call(const std::string& method, const std::string& path, const nlohmann::json& body);
  void Start(const std::string& directory, const std::vector<std::string>& arguments, const nlohmann::json& emulation);
  bool Pointer(const std::string& element, const char* type, int x, int y, int to_x, int to_y, int hold_ms);

  pid_t driver_ = -1;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
  std::string error_;
  std::string log_path_;
};

}  // namespace e2e
