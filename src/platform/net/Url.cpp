/*
 * Takes URL text apart into optional parts, puts parts back into text, and escapes or unescapes
 * single bytes. Parsing cuts one piece at a time from a working string, so each step sees what the
 * earlier ones left, and the authority is divided last. Building runs the other way, from the path
 * outwards. The table conversions carry the same parts under the names of the fields, and the two
 * escaping functions share one loop and differ in the bytes they keep.
 */
#include "platform/net/Url.hpp"

#include <cctype>

namespace qk {

namespace {

// The cast matters: the character functions are undefined for a negative char, which a byte above
// 127 can be.
bool isSchemeStart(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// Answers -1 for a character that is no hexadecimal digit, so 0 stays a real value.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Needs the authority to be set. "u:p@host:80" gives userinfo "u:p", user "u", password "p", host
// "host" and port "80".
void splitAuthority(Url& url) {
    std::string rest = *url.authority;
    if (auto at = rest.find('@'); at != std::string::npos) {
        url.userinfo = rest.substr(0, at);
        rest = rest.substr(at + 1);
    }
    // The port is what follows the last ":" when no other ":" comes after it.
    if (auto colon = rest.rfind(':'); colon != std::string::npos) {
        url.port = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }
    // An empty host stays absent, and build then falls back on the authority text.
    if (!rest.empty()) url.host = rest;
    if (url.userinfo) {
        std::string info = *url.userinfo;
        if (auto colon = info.rfind(':'); colon != std::string::npos) {
            url.password = info.substr(colon + 1);
            info = info.substr(0, colon);
        }
        url.user = info;
    }
}

}  // namespace

std::optional<Url> Url::parse(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        if (!std::isspace(static_cast<unsigned char>(c))) s.push_back(c);
    }
    if (s.empty()) return std::nullopt;

    Url url;
    // The fragment goes first because it may hold the other separators: "p#a?b" has the fragment
    // "a?b" and no query.
    if (auto hash = s.find('#'); hash != std::string::npos) {
        url.fragment = s.substr(hash + 1);
        s.erase(hash);
    }
    // The scan must stop at a ":" for a scheme to count: "mailto:x" has one, "a/b:c" stops at "/"
    // and has none.
    if (!s.empty() && isSchemeStart(s[0])) {
        std::size_t i = 1;
        while (i < s.size() && isSchemeChar(s[i])) ++i;
        if (i < s.size() && s[i] == ':') {
            url.scheme = s.substr(0, i);
            s.erase(0, i + 1);
        }
    }
    if (s.size() >= 2 && s[0] == '/' && s[1] == '/') {
        // The authority ends at the path or at the query ("market://details?id=x").
        auto end = s.find_first_of("/?", 2);
        url.authority = s.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        s.erase(0, end == std::string::npos ? s.size() : end);
    }
    // The query is cut before the params so that a ";" inside it stays there: "/p;a?b;c" gives
    // query "b;c", params "a" and path "/p".
    if (auto q = s.find('?'); q != std::string::npos) {
        url.query = s.substr(q + 1);
        s.erase(q);
    }
    if (auto semi = s.find(';'); semi != std::string::npos) {
        url.params = s.substr(semi + 1);
        s.erase(semi);
    }
    if (!s.empty()) url.path = s;
    if (url.authority) splitAuthority(url);
    return url;
}

std::string Url::build() const {
    std::string out = path.value_or("");
    std::optional<std::string> auth = authority;
    if (host) {
        std::string a = *host;
        if (port) a += ":" + *port;
        std::optional<std::string> info = userinfo;
        // A user, with its password, takes the place of the userinfo text, so changing the user
        // alone is enough.
        if (user) {
            info = *user;
            if (password) *info += ":" + *password;
        }
        if (info) a = *info + "@" + a;
        auth = a;
    }
    // Done before params and query are added, so an empty path gets no slash: authority "h" with
    // query "x=1" gives "//h?x=1".
    if (auth && !out.empty() && out[0] != '/') out = "/" + out;
    if (params) out += ";" + *params;
    if (query) out += "?" + *query;
    if (auth) out = "//" + *auth + out;
    if (scheme) out = *scheme + ":" + out;
    if (fragment) out += "#" + *fragment;
    return out;
}

TablePtr Url::toTable() const {
    auto t = Table::make();
    auto put = [&](const char* key, const std::optional<std::string>& v) {
        if (v) t->set(key, *v);
    };
    put("scheme", scheme);
    put("authority", authority);
    put("path", path);
    put("params", params);
    put("query", query);
    put("fragment", fragment);
    put("userinfo", userinfo);
    put("user", user);
    put("password", password);
    put("host", host);
    put("port", port);
    return t;
}

Url Url::fromTable(const Table& parts) {
    Url url;
    auto take = [&](const char* key, std::optional<std::string>& slot) {
        Value v = parts.get(key);
        if (v.isString()) slot = v.asString();
        else if (v.isNumber()) slot = v.toString();  // a port given as a number
    };
    take("scheme", url.scheme);
    take("authority", url.authority);
    take("path", url.path);
    take("params", url.params);
    take("query", url.query);
    take("fragment", url.fragment);
    take("userinfo", url.userinfo);
    take("user", url.user);
    take("password", url.password);
    take("host", url.host);
    take("port", url.port);
    return url;
}

namespace {

std::string percentEscape(std::string_view text, bool (*keep)(unsigned char)) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Room for the worst case, three characters for each byte; "/" (0x2F) becomes "%2F".
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (keep(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

// Plain ranges, so the locale has no say and bytes above 127 are escaped.
bool isAsciiAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string urlEscape(std::string_view text) {
    return percentEscape(text, [](unsigned char c) { return isAsciiAlnum(c) || c == '_'; });
}

std::string percentEncode(std::string_view text) {
    return percentEscape(
        text, [](unsigned char c) { return isAsciiAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; });
}

std::string urlUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a "%4" at the end is kept as it is.
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                // Skips the two digits, so a decoded "%" is not read again: "%2541" becomes "%41",
                // not "A".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

}  // namespace qk
