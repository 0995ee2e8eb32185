#pragma once

// The more-games offer: the maker's page of other apps in a web-view content, or the offer of a
// more-games ad network when the mediation has one. Opening it sends the hit "QK-General" /
// "Opened More Games" and the event "qk_opened_more_games", and signals kMoreGamesOpenedNotification
// (not on Windows Phone, where the host shows the offer on "WP8-WPMoreGames"). At most one page is
// open: opening again closes the previous page first. Closing the page signals
// kMoreGamesClosedNotification. The page is a web-view content made with no stack (module path
// kWebviewModule), put on the stage and started; its onClose takes it off the stage.
//
// The page's link filter keeps store links out of the web view: "vantor:close" closes the page, and
// App Store and Google Play links (web or app form) close it and open the store app instead. The
// closing calls are tracked 1 ms delayed calls.
//
// The address is `url` of the game's QKMoreGamesConfig (loading without one prints "WARNING :
// QKMoreGamesConfig not found"); on the Amazon store "&store=amz" is appended.

#include <optional>
#include <string>

#include "platform/Value.hpp"

namespace qk::QKMoreGames {

inline constexpr const char* kModuleName = "QKMoreGames";
inline constexpr const char* kConfigModule = "QKMoreGamesConfig";  // under libConfigPath
// The web-view content, under the library path.
inline constexpr const char* kWebviewModule = "QKContents.QKContentWebview.QKContentWebview";

void load();
void open(const std::optional<std::string>& address = std::nullopt);
// What the link filter does with an address event: whether the page loads it; a store link also
// gives the address opened outside the app.
struct LinkDecision {
    bool load = true;
    bool closePage = false;
    std::optional<std::string> openOutside;
};
LinkDecision filterLink(const Value& event);
// The open page (the web-view content), or nil.
Value openPage();

void defineModule(const std::string& libPath);

}  // namespace qk::QKMoreGames
