#pragma once

// The social-network client, as far as the analytics need it for now: loading it happens before the
// app-events plug-in loads, and `didLogin` reads the flag "kQKFBDidLogin" of the settings store that
// the client keeps while the player is logged in. The request queue, the plug-in selection and the
// stored social data come with the rest of the social services.

#include <string>

#include "platform/Value.hpp"

namespace qk::QKFB {

inline constexpr const char* kModuleName = "QKFB";
inline constexpr const char* kDidLoginKey = "kQKFBDidLogin";

void load();
bool isLoaded();
// The settings flag; false when absent.
bool didLogin();

// The module table {didLogin}; registered under libPath .. "QKFB".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKFB
