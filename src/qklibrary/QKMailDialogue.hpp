#pragma once

// Asks the player whether to write a mail now, later or never. `new` (configuration) shows, when
// QKMail can mail, the alert of `mailAlert` {title, message, mailButton ("Let's do it!"),
// mailLaterButton ("Not now."), mailCancelButton (the never button), mail (QKMail's options)} with
// the buttons never, later, mail in that order; else the alert of `errorAlert` {title, message,
// button ("Close")} when given, else nothing. Every text is a localisation key. Then it signals
// "displayedMailDialogue" with the wall-clock time on the interaction rules' hub, and answers
// whether it can mail.
//
// The buttons are told apart by their position, so two labels translated alike still do what each
// says. Mail: the composer opens, "acceptedMail" (with the `mailAlert` table) when it did, the hit
// "QK-General" / "Mail <subject>" / "Ok". Later, or the alert dismissed: the hit labelled "Later".
// Never: "refusedMail", the hit labelled "Never".

#include <string>

#include "platform/Value.hpp"

namespace qk::QKMailDialogue {

inline constexpr const char* kModuleName = "QKMailDialogue";

bool new_(const Value& configuration);

Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKMailDialogue
