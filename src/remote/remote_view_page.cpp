#include "remote/remote_view_page.h"

#include <string_view>

namespace remote {

namespace {

// The screen sits at the top left corner of the page at its real size, so
// that what the browser shows can be laid over the console's own picture.
constexpr std::string_view kPage = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Weigher console</title>
<style>
  body { margin: 0; background: #202020; color: #e0e0e0; font: 14px sans-serif; }
  #screen { display: inline-block; outline: none; }
  #screen img { display: block; image-rendering: pixelated; }
  #panel { padding: 8px 10px; line-height: 1.7; }
  #panel .value { color: #ffffff; font-weight: bold; }
  #status-line { font-family: monospace; white-space: pre; }
  #status-line.alarm { color: #ff6060; }
  #panel.focused #key-state { color: #80ff80; }
</style>
</head>
<body>
<div id="screen" tabindex="0"><img id="picture" src="/screen.png" alt="the console's screen"></div>
<div id="panel">
  <div>Program <span class="value" id="program">-</span> &middot;
       Mode <span class="value" id="mode">-</span> &middot;
       Link <span class="value" id="link">-</span> &middot;
       View <span class="value" id="view">connecting</span></div>
  <div>Status line: <span id="status-line"></span></div>
  <div><label>Size <select id="scale">
    <option value="1">real size</option><option value="1.5">1.5 x</option>
    <option value="2">2 x</option><option value="fit">fit the window</option>
  </select></label></div>
  <div id="keys">@KEYS@</div>
</div>
<script>
"use strict";
const keysEnabled = @KEYS_ENABLED@;
const screenBox = document.getElementById("screen");
const panel = document.getElementById("panel");
let picture = document.getElementById("picture");

function show(id, text) { document.getElementById(id).textContent = text; }

// The size chosen; the picture keeps whole pixels sharp when scaled.
function applyScale() {
  const choice = document.getElementById("scale").value;
  const width = picture.naturalWidth || 640;
  if (choice === "fit") {
    const height = picture.naturalHeight || 480;
    const factor = Math.min(window.innerWidth / width, (window.innerHeight - 120) / height);
    picture.style.width = Math.max(1, Math.floor(width * factor)) + "px";
  } else {
    picture.style.width = Math.round(width * Number(choice)) + "px";
  }
}
document.getElementById("scale").addEventListener("change", applyScale);
window.addEventListener("resize", applyScale);
picture.addEventListener("load", applyScale);

// Each new screen is loaded beside the one shown and takes its place once
// complete, so the view never flickers; screens that come while one loads
// are skipped for the latest.
let wantedFrame = 0;
let loading = false;
function loadScreen() {
  if (loading) return;
  loading = true;
  const frame = wantedFrame;
  const next = new Image();
  next.alt = picture.alt;
  next.onload = () => {
    next.id = "picture";
    picture.replaceWith(next);
    picture = next;
    applyScale();
    loading = false;
    if (wantedFrame !== frame) loadScreen();
  };
  next.onerror = () => { loading = false; };
  next.src = "/screen.png?frame=" + frame;
}

function showState(state) {
  const program = state.program;
  show("program", program ? program.number + " " + program.name : "none");
  show("mode", state.mode || "-");
  show("link", state.link || "-");
  const line = state.status_line || {};
  show("status-line", line.text || "");
  document.getElementById("status-line").className = line.alarm ? "alarm" : "";
}

function connect() {
  const events = new EventSource("/events");
  events.addEventListener("screen", (event) => { wantedFrame = Number(event.data); loadScreen(); });
  events.addEventListener("status", (event) => showState(JSON.parse(event.data)));
  events.onopen = () => show("view", "live");
  events.onerror = () => {
    if (events.readyState === EventSource.CLOSED) {
      // Turned away (too many viewers) or the console is gone: ask again later.
      show("view", "not connected, trying again");
      events.close();
      setTimeout(connect, 10000);
    } else {
      show("view", "reconnecting");
    }
  };
}
connect();

// Keys: sent while the screen has the focus, as the key names the console
// knows, one request at a time. Alt+digit pairs are held until Alt is
// released and go together, as the console folds a pair into one number.
if (keysEnabled) {
  const token = document.getElementById("token");
  const named = {
    Enter: "Enter", Escape: "Esc", Tab: "Tab", Backspace: "Backspace", " ": "Space",
    ArrowUp: "Up", ArrowDown: "Down", ArrowLeft: "Left", ArrowRight: "Right",
    PageUp: "PgUp", PageDown: "PgDn", Home: "Home", End: "End", Insert: "Ins", Delete: "Del",
  };
  let waiting = [];
  let altDigits = [];
  let sending = false;

  function keyName(event) {
    const functionKey = /^F([1-9]|1[0-2])$/.exec(event.key);
    if (functionKey) {
      if (Number(functionKey[1]) <= 10) {
        if (event.ctrlKey) return "Ctrl+" + event.key;
        if (event.altKey) return "Alt+" + event.key;
        if (event.shiftKey) return "Shift+" + event.key;
      }
      return event.key;
    }
    if (event.key === "Tab" && event.shiftKey) return "Shift+Tab";
    if (event.ctrlKey || event.metaKey || event.altKey) return null;
    if (named[event.key]) return named[event.key];
    if ([...event.key].length === 1) return event.key;
    return null;
  }

  async function sendWaiting() {
    if (sending || waiting.length === 0) return;
    if (token.value === "") {
      show("key-state", "type the token first");
      waiting = [];
      return;
    }
    sending = true;
    const keys = waiting;
    waiting = [];
    try {
      const answer = await fetch("/keys", {
        method: "POST",
        headers: { "Authorization": "Bearer " + token.value, "Content-Type": "text/plain; charset=utf-8" },
        body: keys.join("\n"),
      });
      const text = (await answer.text()).trim();
      show("key-state", answer.ok ? "sent: " + keys.join(" ") : "refused: " + text);
      if (!answer.ok) waiting = [];
    } catch (error) {
      show("key-state", "not sent: " + error);
      waiting = [];
    }
    sending = false;
    sendWaiting();
  }

  function sendAltDigits() {
    if (altDigits.length === 0) return;
    waiting.push(...altDigits);
    altDigits = [];
    sendWaiting();
  }

  screenBox.addEventListener("keydown", (event) => {
    if (event.altKey && /^Digit[0-9]$/.test(event.code)) {
      altDigits.push("Alt+" + event.code.slice(5));
      event.preventDefault();
      return;
    }
    const name = keyName(event);
    if (name === null) return;
    event.preventDefault();
    sendAltDigits();
    waiting.push(name);
    sendWaiting();
  });
  screenBox.addEventListener("keyup", (event) => { if (event.key === "Alt") sendAltDigits(); });
  // A click on the picture is a finger on the screen: put down on the
  // screen pixel under the mouse when its button went down and lifted on the
  // one under it when it came up, so that a press moved off a button does
  // nothing, as on the touch screen.
  function screenPixel(event) {
    const rect = picture.getBoundingClientRect();
    const width = picture.naturalWidth;
    const height = picture.naturalHeight;
    if (!width || !height || rect.width === 0 || rect.height === 0) return null;
    const x = Math.floor((event.clientX - rect.left) * width / rect.width);
    const y = Math.floor((event.clientY - rect.top) * height / rect.height);
    if (x < 0 || y < 0 || x >= width || y >= height) return null;
    return x + " " + y;
  }
  let pressedAt = null;
  screenBox.addEventListener("mousedown", (event) => { pressedAt = event.button === 0 ? screenPixel(event) : null; });
  // Else the browser drags the picture away as an image once the mouse
  // moves a little while down, and the button's release never comes.
  screenBox.addEventListener("dragstart", (event) => event.preventDefault());
  // The release, not the click: a new screen that replaces the picture
  // while the button is down takes the click away (it belongs to the
  // picture the button went down on), but the release still comes.
  screenBox.addEventListener("mouseup", (event) => {
    if (event.button !== 0) return;
    const liftedAt = screenPixel(event);
    const from = pressedAt;
    pressedAt = null;
    if (from === null || liftedAt === null) return;
    sendAltDigits();
    if (from === liftedAt) {
      waiting.push("tap " + liftedAt);
    } else {
      // Both in one request: the console never holds a finger down.
      waiting.push("press " + from, "release " + liftedAt);
    }
    sendWaiting();
  });
  screenBox.addEventListener("focus", () => panel.classList.add("focused"));
  screenBox.addEventListener("blur", () => { panel.classList.remove("focused"); sendAltDigits(); });
}
</script>
</body>
</html>
)PAGE";

constexpr std::string_view kKeysPart =
    R"(<label>Token <input id="token" type="password" autocomplete="off"></label>
  <span id="key-state">click the screen, then type: the keys, and clicks on the screen, go to the console</span>)";
constexpr std::string_view kReadOnlyPart = "read-only view: keys are not taken";

void Replace(std::string& text, std::string_view marker, std::string_view with) {
  if (const std::size_t at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

std::string RemoteViewPage(bool keys_enabled) {
  std::string page(kPage);
  Replace(page, "@KEYS@", keys_enabled ? kKeysPart : kReadOnlyPart);
  Replace(page, "@KEYS_ENABLED@", keys_enabled ? "true" : "false");
  return page;
}

}  // namespace remote
