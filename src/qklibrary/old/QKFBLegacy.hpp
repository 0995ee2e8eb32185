#pragma once

// What the two older generations of the social client share: the platform's older facebook library
// as they call it, and the hiding of tokens in what they print and report.
//
// Tokens never reach the console, an alert or a hit. `hideTokens` answers a copy in which the value
// of every field named `token`, `access_token`, `appToken` or `oauth_token_secret` is "<hidden>",
// at any depth of a table, and in any text: in a query or path ("me/scores?access_token=abc&" gives
// "me/scores?access_token=<hidden>&") and in JSON text ("\"token\":\"abc\"" gives
// "\"token\":\"<hidden>\""). A name only counts as a whole word ("oauth_token=" is not "token=").

#include <string>
#include <string_view>

#include "platform/Value.hpp"

namespace qk::QKFBLegacy {

inline constexpr const char* kLibraryName = "facebook";
inline constexpr const char* kHidden = "<hidden>";

std::string hideTokens(std::string_view text);
// `hideTokensIn`: tables are copied (cycles drawn once, as "<table>" the second time), texts rewritten, anything
// else kept.
Value hideTokensIn(const Value& value);

// The older facebook library, loaded by the name "facebook" from the plug-ins. Each call reaches the
// library's operation of that name (called with a dot); an operation it lacks is skipped.
class Library {
public:
    // Raises qk::Error "module 'facebook' not found" when no such library is registered.
    static Library load();

    void login(const Value& appId, const Function& listener, const Value& permissions) const;
    void logout() const;
    void request(const Value& path, const Value& method, const Value& params) const;
    void showDialog(const Value& action, const Value& params, const Value& callback = {}) const;

private:
    explicit Library(Value table) : table_(std::move(table)) {}
    void call(const char* name, const Values& args) const;
    Value table_;
};

// The graph API's base address (`graphBaseAddress` of the client's configuration, ending in "/"),
// empty when none is set.
std::string graphBaseOf(const Value& config);

}  // namespace qk::QKFBLegacy
