#pragma once

// The anonymous user id ("QKUserIds.json" {anonymousUserId}, the installation id, made once and kept
// for good) and the registration of the device's push token with the maker's cloud-messaging service.
//
// The service's address: "Development" in the simulator (plain http, the development endpoint),
// "Staging" in a debug build and "Production" otherwise (https, the default endpoint; Production
// takes the remote string "QKCloudMessagingProductionEndpoint" instead when it is a plain host with
// an optional port). Both endpoints are build settings ("cloudMessagingEndpoint",
// "cloudMessagingDevelopmentEndpoint"). The registration's address carries the token, so it is never
// printed or logged.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKUserId {

inline constexpr const char* kModuleName = "QKUserId";
inline constexpr const char* kIdsFile = "QKUserIds.json";
inline constexpr const char* kProductionEndpointKey = "QKCloudMessagingProductionEndpoint";

// The anonymous id, or nothing while no installation id is given (nothing is stored then, and the
// next call tries again).
Value getAnonymousUserId();

enum class Environment { Development, Staging, Production };
Environment environment();

// The service's "scheme://authority" for this run.
std::string serviceAddress();

// Whether a text is a plain host name or address with an optional port ("a.b.c", "h:8443").
bool isPlainHostAndPort(const std::string& text);

// The registration request's address for a token: ".../api/v1/token?projectId=..&userId=..&
// firebaseToken=..", each value percent-encoded.
std::string registrationAddress(const std::string& token);

// Registers the token of a {type = "firebaseRegistration", token} event with a POST to the service;
// any other event sends nothing. A network failure reports "Firebase Token Registration to FCM
// failed: %s" with the answer text.
void onRegister(const Value& event);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKUserId
