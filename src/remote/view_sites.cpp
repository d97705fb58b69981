/*
 * Decides which requests the view answers, judged by their Host and Origin headers. Names given at
 * start are lowered, stripped of a final dot and kept in a set. Each request's Host header is cut
 * down to the same form by HostOfHostHeader and must be in that set. An Origin, when present, must
 * give the same scheme, host and port. ParseSiteNames splits the ZELO_REMOTE_HOSTS text into
 * names.
 */
#include "remote/view_sites.h"

#include <algorithm>
#include <cctype>

namespace remote {

namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// Empty text fails, so an empty host, or an empty port after ':', is refused.
bool AllOf(std::string_view text, bool (*allowed)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
}

bool NameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.'; }
bool SixCharacter(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.'; }
bool Digit(char c) { return c >= '0' && c <= '9'; }

// A host name may end with a root dot: pc. and pc are one name.
std::string WithoutFinalDot(std::string name) {
  if (!name.empty() && name.back() == '.') name.pop_back();
  return name;
}

}  // namespace

std::string HostOfHostHeader(std::string_view host_header) {
  std::string_view host = host_header;
  std::string_view port;
  // Bracketed IPv6: [::1]:8080 gives host ::1 and port :8080. Text after ']' must be empty or
  // start with ':'.
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string_view::npos) return {};
    port = host.substr(close + 1);
    host = host.substr(1, close - 1);
    if (!AllOf(host, SixCharacter)) return {};
    if (!port.empty() && port.front() != ':') return {};
  } else {
    // Anything else splits at the first colon, so pc:8080 gives pc and :8080. An unbracketed
    // fe80::1 gives host fe80 and port ::1, which then fails the digit check.
    const std::size_t colon = host.find(':');
    if (colon != std::string_view::npos) {
      port = host.substr(colon);
      host = host.substr(0, colon);
    }
    if (!AllOf(host, NameCharacter)) return {};
  }
  // The port keeps its leading ':', hence substr(1).
  if (!port.empty() && !AllOf(port.substr(1), Digit)) return {};
  return WithoutFinalDot(Lower(host));
}

ViewSites::ViewSites(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (!name.empty()) names_.insert(WithoutFinalDot(Lower(name)));
}

std::string ViewSites::Refusal(std::string_view scheme, std::string_view host_header, bool has_origin,
                               std::string_view origin) const {
  const std::string host = HostOfHostHeader(host_header);
  if (host.empty()) return "the request names no host";
  if (names_.count(host) == 0)
    return "this view answers only under this machine's names and addresses (ZELO_REMOTE_HOSTS lists others)";
  // The view's own page has the origin of the address it was loaded from
  // (https behind a TLS proxy); anything else is a page of another site.
  if (has_origin && !SameSite(origin, scheme, host_header))
    return "requests from pages of other sites are not answered";
  return {};
}

bool SameSite(std::string_view origin, std::string_view scheme, std::string_view host_header) {
  const std::string lower_scheme = Lower(scheme);
  const std::string prefix = lower_scheme + "://";
  const std::string lower_origin = Lower(origin);
  if (lower_origin.rfind(prefix, 0) != 0) return false;
  const std::string_view origin_host = std::string_view(lower_origin).substr(prefix.size());
  const std::string default_port = lower_scheme == "https" ? "443" : "80";
  // "name" and "name:80" are one site under http, "name:443" under https.
  const auto port_of = [&default_port](std::string_view header) {
    const std::size_t bracket = header.rfind(']');
    const std::size_t colon = header.rfind(':');
    if (colon == std::string_view::npos || (bracket != std::string_view::npos && colon < bracket))
      return default_port;
    return std::string(header.substr(colon + 1));
  };
  const std::string origin_name = HostOfHostHeader(origin_host);
  return !origin_name.empty() && origin_name == HostOfHostHeader(host_header) &&
         port_of(origin_host) == port_of(host_header);
}

std::vector<std::string> ParseSiteNames(std::string_view text, std::string& error) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < text.size()) {
    // Names are split at commas, blanks or tabs. Runs of separators give empty pieces, which are
    // skipped, so "a, b" yields a and b.
    const std::size_t end = std::min(text.find_first_of(", \t", at), text.size());
    const std::string_view name = text.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    // A name must be all host-name characters or all IPv6 characters. Brackets fit neither, so
    // [::1] is refused here. One bad name discards every name already found.
    if (!AllOf(name, NameCharacter) && !AllOf(name, SixCharacter)) {
      error = "\"" + std::string(name) + "\" is neither a host name nor an address";
      return {};
    }
    // Only lowered here; ViewSites also drops a final dot.
    names.push_back(Lower(name));
  }
  return names;
}

}  // namespace remote
