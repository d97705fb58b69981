// Which web sites the browser view answers. A page from any site can make a
// browser at the plant send requests to the console, and with a name of its
// own that it points at the console's address (DNS rebinding) it could even
// read the answers. So the view answers only requests that name the console
// itself in their Host header (the listen address, this machine's own names
// and addresses, or a name the launcher lists in ZELO_REMOTE_HOSTS), and,
// when the browser says which page sent them (Origin), only the view's own
// page. Pure text rules.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace remote {

class ViewSites {
 public:
  // Names and address literals, in any case; IPv6 without brackets.
  explicit ViewSites(const std::vector<std::string>& names);

  // Empty when the request may be answered, else why not. `scheme`: the
  // page's ("http", or "https" behind the trusted proxy); `has_origin`:
  // whether the request carried an Origin header at all.
  std::string Refusal(std::string_view scheme, std::string_view host_header, bool has_origin,
                      std::string_view origin) const;

 private:
  std::set<std::string> names_;
};

// Whether an Origin header names the page of `scheme` at the Host header's
// host and port (a port left out is the scheme's own).
bool SameSite(std::string_view origin, std::string_view scheme, std::string_view host_header);

// The host of a Host header ("name", "name:port", "[v6]:port"), lower case,
// without a final dot; empty when the header is not one of these.
std::string HostOfHostHeader(std::string_view host_header);

// The names in a list the launcher gives ("a.example, b.example" or with
// blanks), each checked as a host name or an address literal; the reason in
// `error` when one is neither.
std::vector<std::string> ParseSiteNames(std::string_view text, std::string& error);

}  // namespace remote
