/*
 * Serves the browser's whole console view as one HTML page held in a constant, with two markers
 * filled in by RemoteViewPage. In the browser the page subscribes to /events: a "screen" event
 * carries a frame number that loads /screen.png?frame=N behind the shown picture, and a "status"
 * event carries JSON whose language, program, mode, link and status_line fields fill the panel.
 * When keys are enabled, keys and pointer clicks on the focused screen become lines of the key
 * format and are POSTed to /keys with a Bearer token, one request in flight at a time, later keys
 * waiting behind it.
 */
#include "remote/remote_view_page.h"

#include <string_view>

namespace remote {

namespace {

// The screen sits at the top left corner of the page at its real size, so
// that what the browser shows can be laid over the console's own picture.
// The screen sits at the top left corner of the page, at its real size where
// the window has room for it and fitted to the window where it has not (a
// tablet, a phone), so that what the browser shows can be laid over the
// console's own picture. The page's own words follow the console's language
// (the state's "language"); the key token is kept for the life of the
// browser tab (sessionStorage: never in the address, never in a cookie).
constexpr std::string_view kPage = R"PAGE(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Weigher console</title>
<style>
  body { margin: 0; background: #202020; color: #e0e0e0; font: 14px sans-serif; }
  #screen { display: inline-block; outline: none; touch-action: manipulation;
            -webkit-touch-callout: none; user-select: none; -webkit-user-select: none; }
  #screen img { display: block; image-rendering: pixelated; }
  #panel { padding: 8px 10px; line-height: 1.7; }
  #panel .value { color: #ffffff; font-weight: bold; }
  #status-line { font-family: monospace; white-space: pre; }
  #status-line.alarm { color: #ff6060; }
  #panel.focused #key-state { color: #80ff80; }
  select, input { font-size: 16px; }
</style>
</head>
<body>
<div id="screen" tabindex="0"><img id="picture" src="/screen.png" alt="the console's screen"></div>
<div id="panel">
  <div><span data-text="program">Program</span> <span class="value" id="program">-</span> &middot;
       <span data-text="mode">Mode</span> <span class="value" id="mode">-</span> &middot;
       <span data-text="link">Link</span> <span class="value" id="link">-</span> &middot;
       <span data-text="view">View</span> <span class="value" id="view">connecting</span></div>
  <div><span data-text="statusLine">Status line:</span> <span id="status-line"></span></div>
  <div><label><span id="size-label" data-text="size">Size</span> <select id="scale">
    <option value="1" data-text="realSize">real size</option><option value="1.5">1.5 x</option>
    <option value="2">2 x</option><option value="fit" data-text="fit">fit the window</option>
  </select></label></div>
  <div id="keys">@KEYS@</div>
</div>
<script>
"use strict";
const keysEnabled = @KEYS_ENABLED@;
const screenBox = document.getElementById("screen");
const panel = document.getElementById("panel");
let picture = document.getElementById("picture");

// The page's words in the console's languages; a language without its own
// (French, Spanish, Polish) reads the English ones.
const texts = {
  gb: {
    html: "en", title: "Weigher console", program: "Program", mode: "Mode", link: "Link", view: "View",
    statusLine: "Status line:", size: "Size", realSize: "real size", fit: "fit the window", token: "Token",
    hint: "click the screen, then type: the keys, and clicks on the screen, go to the console",
    readOnly: "read-only view: keys are not taken", none: "none",
    hand: "hand", automatic: "automatic", up: "up", down: "down", off: "off",
    connecting: "connecting", live: "live", retrying: "not connected, trying again", reconnecting: "reconnecting",
    tokenFirst: "type the token first", sent: "sent: ", refused: "refused: ", notSent: "not sent: ",
    reasons: {},
  },
  nl: {
    html: "nl", title: "Weegconsole", program: "Programma", mode: "Bedrijf", link: "Verbinding", view: "Beeld",
    statusLine: "Statusregel:", size: "Grootte", realSize: "ware grootte", fit: "passend in het venster",
    token: "Token",
    hint: "tik of klik op het scherm en typ: toetsen en tikken op het scherm gaan naar de console",
    readOnly: "alleen kijken: toetsen worden niet aangenomen", none: "geen",
    hand: "hand", automatic: "automatisch", up: "in orde", down: "verbroken", off: "uit",
    connecting: "verbinden", live: "live", retrying: "niet verbonden, straks opnieuw",
    reconnecting: "opnieuw verbinden",
    tokenFirst: "typ eerst het token", sent: "verzonden: ", refused: "geweigerd: ", notSent: "niet verzonden: ",
    reasons: {
      "wrong token": "verkeerd token", "keys need the token": "toetsen vragen het token",
      "too many keys; send more slowly": "te veel toetsen; stuur langzamer",
    },
  },
  d: {
    html: "de", title: "Waagenkonsole", program: "Programm", mode: "Betrieb", link: "Verbindung", view: "Ansicht",
    statusLine: "Statuszeile:", size: "Gr\u00f6\u00dfe", realSize: "Originalgr\u00f6\u00dfe",
    fit: "an das Fenster angepasst", token: "Token",
    hint: "auf den Bildschirm tippen oder klicken, dann Tasten dr\u00fccken: Tasten und Ber\u00fchrungen gehen an die Konsole",
    readOnly: "nur Ansicht: Tasten werden nicht angenommen", none: "keins",
    hand: "Hand", automatic: "Automatik", up: "steht", down: "unterbrochen", off: "aus",
    connecting: "verbinde", live: "live", retrying: "nicht verbunden, neuer Versuch sp\u00e4ter",
    reconnecting: "verbinde erneut",
    tokenFirst: "zuerst das Token eingeben", sent: "gesendet: ", refused: "abgelehnt: ", notSent: "nicht gesendet: ",
    reasons: {
      "wrong token": "falsches Token", "keys need the token": "Tasten brauchen das Token",
      "too many keys; send more slowly": "zu viele Tasten; langsamer senden",
    },
  },
};
let words = texts.gb;

function show(id, text) { document.getElementById(id).textContent = text; }

// What the view line last said, by its word, so that a change of language
// says it again in the new one.
let viewWord = "connecting";
function showView(word) {
  viewWord = word;
  show("view", words[word]);
}

// What the line beside the token last said: a word of the page and what
// follows it (the keys sent, the console's reason, which the page says in
// its own words where it knows them, else as the console gave it).
let keyState = { word: "hint", detail: "" };
function sayKeys(word, detail = "") {
  keyState = { word, detail };
  const line = document.getElementById("key-state");
  const reason = word === "refused" ? words.reasons[detail] : undefined;
  if (line) line.textContent = words[word] + (reason || detail);
}

function useLanguage(code) {
  const chosen = texts[code] || texts.gb;
  if (chosen === words && document.documentElement.lang === chosen.html) return;
  words = chosen;
  document.documentElement.lang = words.html;
  document.title = words.title;
  for (const element of document.querySelectorAll("[data-text]")) element.textContent = words[element.dataset.text];
  showView(viewWord);
  sayKeys(keyState.word, keyState.detail);
}

// The size chosen; the picture keeps whole pixels sharp when scaled. A
// window without room for the picture at its real size beside the panel (a
// phone, a tablet held upright) or a touch screen starts fitted.
const scale = document.getElementById("scale");
let sizeChosen = false;
function applyScale() {
  const width = picture.naturalWidth || 640;
  const height = picture.naturalHeight || 480;
  if (!sizeChosen && picture.naturalWidth) {
    sizeChosen = true;
    const small = window.innerWidth < width || window.innerHeight < height + panel.offsetHeight;
    if (small || window.matchMedia("(pointer: coarse)").matches) scale.value = "fit";
  }
  if (scale.value === "fit") {
    const room = Math.max(height / 4, window.innerHeight - panel.offsetHeight);
    const factor = Math.min(window.innerWidth / width, room / height);
    picture.style.width = Math.max(1, Math.floor(width * factor)) + "px";
  } else {
    picture.style.width = Math.round(width * Number(scale.value)) + "px";
  }
}
scale.addEventListener("change", () => { sizeChosen = true; applyScale(); });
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

// The state's words: a value the page knows in the language, else as sent.
function word(value) { return value ? words[value] || value : "-"; }

function showState(state) {
  useLanguage(state.language);
  const program = state.program;
  show("program", program ? program.number + " " + program.name : words.none);
  show("mode", word(state.mode));
  show("link", word(state.link));
  const line = state.status_line || {};
  show("status-line", line.text || "");
  document.getElementById("status-line").className = line.alarm ? "alarm" : "";
}

function connect() {
  const events = new EventSource("/events");
  events.addEventListener("screen", (event) => { wantedFrame = Number(event.data); loadScreen(); });
  events.addEventListener("status", (event) => showState(JSON.parse(event.data)));
  events.onopen = () => showView("live");
  events.onerror = () => {
    if (events.readyState === EventSource.CLOSED) {
      // Turned away (too many viewers) or the console is gone: ask again later.
      showView("retrying");
      events.close();
      setTimeout(connect, 10000);
    } else {
      showView("reconnecting");
    }
  };
}
connect();

// Keys: sent while the screen has the focus, as the key names the console
// knows, one request at a time. Alt+digit pairs are held until Alt is
// released and go together, as the console folds a pair into one number.
if (keysEnabled) {
  const token = document.getElementById("token");
  // The token typed is kept for this tab alone, until it is closed: a
  // reload does not ask for it again, another page or tab never sees it.
  const tokenKey = "zelo-key-token";
  try { token.value = sessionStorage.getItem(tokenKey) || ""; } catch (error) { /* storage off: type it again */ }
  token.addEventListener("input", () => {
    try { sessionStorage.setItem(tokenKey, token.value); } catch (error) { /* kept in the field only */ }
  });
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
      sayKeys("tokenFirst");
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
      if (answer.ok) {
        sayKeys("sent", keys.join(" "));
      } else {
        sayKeys("refused", text);
      }
      if (!answer.ok) waiting = [];
      // A token the console refuses is not kept for the next reload.
      if (text === "wrong token") {
        try { sessionStorage.removeItem(tokenKey); } catch (error) { /* nothing kept */ }
      }
    } catch (error) {
      sayKeys("notSent", String(error));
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
  // A click or a touch on the picture is a finger on the screen: put down on
  // the screen pixel under the pointer when it went down and lifted on the
  // one under it when it came up, so that a press moved off a button does
  // nothing, as on the touch screen. Pointer events serve the mouse and a
  // tablet's finger alike; a finger that scrolls the page instead is
  // cancelled and taps nothing.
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
  screenBox.addEventListener("pointerdown", (event) => {
    pressedAt = event.isPrimary && event.button === 0 ? screenPixel(event) : null;
  });
  screenBox.addEventListener("pointercancel", () => { pressedAt = null; });
  // Else the browser drags the picture away as an image once the mouse
  // moves a little while down, and the button's release never comes; a
  // finger held on it would open the image's menu.
  screenBox.addEventListener("dragstart", (event) => event.preventDefault());
  screenBox.addEventListener("contextmenu", (event) => event.preventDefault());
  // The release, not the click: a new screen that replaces the picture
  // while the button is down takes the click away (it belongs to the
  // picture the button went down on), but the release still comes.
  screenBox.addEventListener("pointerup", (event) => {
    if (!event.isPrimary || event.button !== 0) return;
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

// The panel markup for a view that takes keys. Its ids are the ones the page's script looks up:
// "token" is read for the Authorization header and kept in sessionStorage, and "key-state" is the
// line sayKeys rewrites with the hint, the keys sent or the console's reason. The span starts with
// the English hint, and the first status event that selects another language rewrites it through
// sayKeys. The password input hides the token as it is typed, and autocomplete off asks the
// browser not to fill in a stored value.
constexpr std::string_view kKeysPart =
    R"(<label><span data-text="token">Token</span> <input id="token" type="password" autocomplete="off"></label>
  <span id="key-state">click the screen, then type: the keys, and clicks on the screen, go to the console</span>)";
// The panel markup for a view without keys: no token field and no key-state line. sayKeys still
// runs on every change of language and finds no key-state element, which the null check on its
// line allows. The data-text attribute lets useLanguage give this sentence in the console's
// language.
constexpr std::string_view kReadOnlyPart = R"(<span data-text="readOnly">read-only view: keys are not taken</span>)";

// Replaces only the first occurrence of the marker, and leaves the text as it was when the marker
// is absent. Each marker of kPage appears once, so one replacement each is enough; a search for
// @KEYS@ cannot match inside @KEYS_ENABLED@, since the character after KEYS differs.
void Replace(std::string& text, std::string_view marker, std::string_view with) {
  // The replacement may be longer or shorter than the marker; std::string::replace moves the rest
  // of the text to fit.
  if (const std::size_t at = text.find(marker); at != std::string::npos) text.replace(at, marker.size(), with);
}

}  // namespace

// Builds the page afresh from the constant on each call. keys_enabled decides both the panel's key
// part and the script's keysEnabled constant, and the two have to agree: the keyed script looks up
// the "token" element at once and reads its value, so it needs the markup of kKeysPart, and only
// with the read-only markup may it skip its key block.
std::string RemoteViewPage(bool keys_enabled) {
  // A copy of the constant, since the markers are replaced in place and kPage itself cannot be
  // changed.
  std::string page(kPage);
  // The keyed part brings the token field and the key-state line; the read-only part brings only
  // its sentence. This marker sits inside the panel's keys div, ahead of the script's marker
  // further down. The keyed part's label also carries data-text, so "Token" follows the console's
  // language as the other words of the panel do.
  Replace(page, "@KEYS@", keys_enabled ? kKeysPart : kReadOnlyPart);
  // The marker stands where the script declares const keysEnabled, so it becomes the JavaScript
  // literal true or false. With true the script turns keydown into key names (F1 to F10 with Ctrl,
  // Alt or Shift, Shift+Tab, the named keys, single characters), holds Alt+digit pairs until Alt
  // is released, the screen loses focus or another key comes, and turns a pointer's down and up
  // into a tap, or a press and a release, in screen pixels. With false that whole block is
  // skipped, so nothing is POSTed to /keys, while screen and status events are still followed.
  Replace(page, "@KEYS_ENABLED@", keys_enabled ? "true" : "false");
  // The page names /screen.png, /events and /keys as the paths it fetches from. When the event
  // stream ends up closed, the page waits 10 seconds and opens a new one; an error while the
  // stream is still open only shows "reconnecting".
  return page;
}

}  // namespace remote
