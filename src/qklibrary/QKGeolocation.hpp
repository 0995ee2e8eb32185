#pragma once

// The device's country, asked of the maker's geolocation service (`geolocationURL` of the build
// settings) once when the module loads and again on each `updateGeolocation`. An answer that
// decodes as a JSON object sets `currentLocale` to its `country` (absent: nothing) and keeps it as
// the current geolocation; a failed request, an answer past kAnswerLimit bytes or one that does not
// decode changes nothing.
//
// The module is an observable table: reading a key other than its operations gives the value kept
// under it; writing one keeps the value and signals {"valueChanged", key} with (key, value) on the
// module's own hub, which `register` and `deregister` reach (writing those two is ignored).

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKGeolocation {

inline constexpr const char* kModuleName = "QKGeolocation";
inline constexpr const char* kServiceSetting = "geolocationURL";
inline constexpr std::size_t kAnswerLimit = 64 * 1024;

void updateGeolocation();
Value getCurrentGeolocation();
// The answer of the service, as `updateGeolocation` takes it.
void answered(bool isError, const std::string& body);

// The module table (the same one for the run).
TablePtr module();
void defineModule(const std::string& libPath);

}  // namespace qk::QKGeolocation
