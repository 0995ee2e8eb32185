#pragma once

// The feedback dispatcher and what both feedback screens share.
//
// `new_` (stack, params) builds, in its own place, the content that the remote table
// "QKFeedbackConfig" names by `targetContent`: "QKContentScreening" (the default) or
// "QKContentRating". A name of the dispatcher itself or of no known content gives the screening,
// with a warning. `disableCustomStylesheet` true drops the params' `stylesheet`; for the rating
// content (when it is false) the params' `stylesheet` becomes the one the first star's rating action
// carries (the first star whose `action` is a record with `params`, whose `config` is the rating
// content's path and whose `params` hold a `stylesheet`), or none. The target gets a shallow copy of
// the params; every other field goes through unchanged. The remote table is read once per run, when
// the dispatcher is first used; an absent table, or a field of the wrong type, counts as absent.
//
// `QKContentFeedbackDefaultData` (the screening's defaults): `stylesheet` (the path of
// `QKContentFeedbackStylesheet`), `title`, and five `stars` {label, action}: stars 1 to 3 the
// thank-you action (a feedback dialogue whose button and cancel entry notify "refusedFeedback" on the
// interaction centre), stars 4 and 5 the rating action (the rating content pushed on the screening's
// own stack with `rateAlert` the game's QKRatingConfig). Built once per module load; the thank-you
// message is localised then, with `appName` the localised application name of the build settings.
//
// `QKContentFeedbackStylesheet`: the style sheet of both feedback screens (its button styles are
// copied by the rating content's style sheet).

#include <string>

#include "platform/Value.hpp"

namespace qk::QKContentFeedback {

inline constexpr const char* kModulePath = "QKContents.QKContentFeedback.QKContentFeedback";  // under libPath
inline constexpr const char* kDefaultDataPath = "QKContents.QKContentFeedback.QKContentFeedbackDefaultData";
inline constexpr const char* kStylesheetPath = "QKContents.QKContentFeedback.QKContentFeedbackStylesheet";
inline constexpr const char* kScreeningPath = "QKContents.QKContentScreening.QKContentScreening";
inline constexpr const char* kRatingPath = "QKContents.QKContentRating.QKContentRating";
inline constexpr const char* kDialoguePath = "QKFeedbackDialogue";
inline constexpr const char* kConfigTable = "QKFeedbackConfig";
inline constexpr const char* kScreeningName = "QKContentScreening";
inline constexpr const char* kRatingName = "QKContentRating";
inline constexpr const char* kFeedbackName = "QKContentFeedback";
inline constexpr const char* kSystemFont = "native.systemFont";

// The module path (under libPath) of the content the remote table names, as the dispatcher uses it.
std::string targetPath();
// Answers what the target module's `new` (stack, params) answers.
Value new_(const Value& stack, const TablePtr& params);

// The style sheet of the feedback screens in the given font, with or without the buttons'
// `pressedLabelYOffset` (a new table on every call).
TablePtr stylesheet(const std::string& font = kSystemFont, bool pressedLabelYOffset = true);
// A new default-data record (see above).
TablePtr defaultData();
// The rating action {config: the rating content's path, params {rateAlert}, passContentStack true}.
TablePtr ratingAction();
// The thank-you action: the feedback dialogue with its title, message and one button, the button
// and the dismissal both calling `onAnswer`.
TablePtr thankYouAction(const Function& onAnswer);
// The rating style sheet of a star list: the `stylesheet` of the first star's rating action, or nil.
Value ratingStylesheetOf(const Value& stars);

Value module();
void defineModules(const std::string& libPath);

}  // namespace qk::QKContentFeedback
