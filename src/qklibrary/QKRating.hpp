#pragma once

// The rating-prompt scheduler: decides when the app asks the player for a store rating. The app
// reports moments with `logEvent`; when a configured condition holds (a day reached, a number of
// uses, a listed value of a custom event) and the player has neither rated nor declined, the
// feedback content is pushed and started on the scheduler's own content stack.
//
// State: the record under the settings key "kQKRatingStatus", the very table the settings store
// keeps, so changes reach the disk whenever the store next writes. Only marking rated, declining and
// the first creation of the record write at once.
//   "kApplicationRated", "kRatingCanceled"  booleans
//   "kRatingVersion"   the build's versionCode when rated, declined or reset was last recorded
//   "kEventDays"       a local date record {year, month, day (may run past its month), hour, min,
//                      sec, wday, yday, isdst}: the days condition holds from that moment
//   "kEventUses"       application starts and resumes counted since loading
//   <custom event>     the last value reported, or a count of reports without one
//
// Configuration: the game's module libConfigPath .. "QKRatingConfig" (required): `daysToPrompt`,
// `usesToPrompt` (numbers, optional), `customEvents` (name -> list of values; absent counts as
// none). The build's version code comes from the build settings ("0" when they have none).
//
// Loading (first use in a run) reads the state, re-arms the days when none is stored, resets the
// state for a build with a higher version code, makes and starts the content stack, counts the
// application events from then on and hears the answers on the interaction centre:
// "acceptedRating" marks rated; "refusedRating", "acceptedMail", "refusedMail" and "refusedFeedback"
// decline.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKRating {

inline constexpr const char* kModuleName = "QKRating";
inline constexpr const char* kConfigModule = "QKRatingConfig";  // under libConfigPath
inline constexpr const char* kFeedbackContentModule =
    "QKContents.QKContentFeedback.QKContentFeedback";                 // under libPath
inline constexpr const char* kContentStackModule = "QKContentStack";  // under libPath
inline constexpr const char* kStatusKey = "kQKRatingStatus";
inline constexpr const char* kApplicationRated = "kApplicationRated";
inline constexpr const char* kRatingCanceled = "kRatingCanceled";
inline constexpr const char* kRatingVersion = "kRatingVersion";
inline constexpr const char* kEventDays = "kEventDays";
inline constexpr const char* kEventUses = "kEventUses";

// Loads the scheduler for this run when it is not loaded (every operation does it). Raises
// "ERROR : QKRating - QKRatingConfig not found!" without the configuration.
void load();
// Runs once per run; loading calls it.
void init();

// Records the event (its value, or one more report without one) and answers the reason of the
// prompt shown, if any.
std::optional<std::string> logEvent(const std::string& name, const Value& value = {});
// The first condition that holds ("kEventDays", "kEventUses" or a custom event's name) while the
// prompt is open: the feedback content is shown, the days re-armed, and the reason answered.
std::optional<std::string> checkConditionsAndDisplay();
void displayFeedbackAlert(const Value& reason = {});

// Opens the store page (QKRate's `rate`) and marks the app rated when it opened. Sends no signal.
void rate();
Value didRate();
// Declines: the prompt closes until a reset.
void cancelRate();
// Reopens the prompt: both flags false, the version recorded, the days re-armed, the uses and every
// configured custom event forgotten. Nothing is written.
void reset();
void resetEvent(const std::string& name);
// "kEventDays" becomes now plus `daysToPrompt` days, or goes without `daysToPrompt`. Nothing is
// written.
void resetDaysEvent();

// The content stack the prompts are shown on; nil before loading.
Value contentStack();

// The module table: the plain functions above and the fields `contentStack` and `initialized`;
// registered under libPath .. "QKRating".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKRating
