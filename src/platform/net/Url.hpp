#pragma once

// URLs as the system's URL library handles them: parsing into parts and building back, and
// percent-escaping. Parsing follows the generic syntax
//     scheme://userinfo@host:port/path;params?query#fragment
// loosely, the way the system's library does: whitespace is dropped, each part is taken off in the
// order fragment, scheme, authority (up to the first "/" or "?"), query, params, and what is left is
// the path. Parts that are not
// there stay absent (an empty part that is there, as "?" alone, is an empty text).

#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk {

struct Url {
    std::optional<std::string> scheme;
    std::optional<std::string> authority;
    std::optional<std::string> path;
    std::optional<std::string> params;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    // Split out of the authority.
    std::optional<std::string> userinfo;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> host;
    std::optional<std::string> port;

    // Nothing for an empty text (after whitespace is dropped).
    static std::optional<Url> parse(std::string_view text);

    // The text of the parts. The authority is rebuilt from host, port, user, password and userinfo
    // when a host is given, else `authority` is used as it stands; a path that does not begin with
    // "/" gets one when there is an authority.
    std::string build() const;

    // The parts as a table of texts (absent parts left out), and back; non-text fields are ignored.
    TablePtr toTable() const;
    static Url fromTable(const Table& parts);
};

// Every byte other than ASCII letters, digits and "_" becomes "%" and two upper-case hexadecimal
// digits.
std::string urlEscape(std::string_view text);
// Every byte other than the unreserved characters of a URL (ASCII letters, digits, "-", ".", "_" and
// "~") becomes "%" and two upper-case hexadecimal digits: an outside value made safe to stand as one
// component of a path or a query ("&", "=", "#", "/" and "?" cannot split it).
std::string percentEncode(std::string_view text);
// Every "%" followed by two hexadecimal digits becomes that byte; anything else (a "+" included) is
// kept as it is.
std::string urlUnescape(std::string_view text);

}  // namespace qk
