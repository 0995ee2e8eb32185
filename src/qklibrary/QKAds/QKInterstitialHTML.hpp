#pragma once

// The HTML interstitial of the older interstitial interface ("QKAds.QKInterstitialHTML", switch
// `interstitialEnabled`): it fetches an HTML page from a configured address and shows it full
// screen in a web popup.
//
// `init` (params {requestUrl, requestType = "GET" | "POST", requestParams = {name = value}},
// onClickThrough, onClose). The page is fetched through the platform's HTTP service:
// - GET: requestUrl "?" and, per parameter, name "=" its value form-encoded (`encodeValue`) and "&";
// - POST: to requestUrl, "Content-Type" "application/x-www-form-urlencoded", "Accept" "text/html",
//   the body name "=" value "&" per parameter, values unencoded.
// The fetch fails for an error of the platform (a refused connection, an answer past kMaxPageBytes)
// and for an empty answer. A fetched page is written to "interstitialHTML.html" of the temporary
// directory before anything is reported; a page that cannot be written is logged and counts as a
// failed fetch.
//
// `cacheScreen` fetches and writes the page and sets the cached flag, or clears it on failure.
// `showInterstitial` (screen, onResult): when cached, onResult (true) and the stored page shows;
// otherwise it fetches: (false) on failure and nothing shows, else (true) and the page shows.
//
// Showing: an overlay over the visible screen that swallows every touch, the web popup inset by 22
// units on every side showing the page file of the temporary directory, and above it the 44 x 44 close button
// ("closeBtn") at the top right corner. The popup loads a "file://" address only inside the temporary directory that
// holds the page; any other "file://" address is neither loaded nor opened. Any other address is not
// loaded: after 10 ms (a tracked delayed call) the interstitial closes as a click-through
// (onClickThrough) and the address is opened outside the app. The close button closes it with
// onClose. The click-through's timer holds the module until it has fired.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/display/DisplayObject.hpp"
#include "qklibrary/QKAds/QKInterstitialModule.hpp"

namespace qk {
class WebPopup;
}

namespace qk::QKInterstitialHTML {

inline constexpr const char* kModuleName = "QKAds.QKInterstitialHTML";
inline constexpr const char* kPageFile = "interstitialHTML.html";
// The largest page it takes.
inline constexpr std::size_t kMaxPageBytes = 4u * 1024u * 1024u;
inline constexpr double kPopupInset = 22;
inline constexpr double kClickThroughDelayMs = 10;

using Parameters = std::vector<std::pair<std::string, std::string>>;

// The form encoding of a GET value: a line break becomes a carriage return and a line break, every
// byte other than an ASCII letter, a digit and the space becomes "%" and two upper-case hexadecimal
// digits, and the space becomes "+".
std::string encodeValue(std::string_view value);
// The GET address: url "?" and name "=" encoded value "&" per parameter (names as they are).
std::string getAddress(const std::string& url, const Parameters& parameters);
// The POST body: name "=" value "&" per parameter, nothing encoded.
std::string postBody(const Parameters& parameters);

// What the popup does with an address it is about to load.
enum class UrlDecision { load, refuse, clickThrough };
UrlDecision decideUrl(const std::string& url, const std::filesystem::path& pageDirectory);

struct Options {
    std::string requestUrl;
    bool post = false;
    Parameters requestParams;
    // Raises "QKInterstitialHTML: `<field>` must be ..." for a field of the wrong type.
    static Options fromValue(const Value& params);
};

class Module : public QKInterstitialModule::InterstitialModule {
public:
    Module();
    ~Module() override;

    std::string typeName() const override { return "QKInterstitialHTML"; }

    void init(const Value& params, Callback onClickThrough, Callback onClose) override;
    void showInterstitial(const std::string& screen, OnResult onResult) override;
    void setEnabled(bool enabled) override { enabled_ = enabled; }
    void cacheScreen(const std::string& screen) override;

    bool isCached() const { return cached_; }
    bool isEnabled() const { return enabled_; }
    bool isShowing() const { return overlay_ != nullptr; }
    const Options& options() const { return options_; }
    // The overlay, its popup and its close button while the page shows.
    const GroupPtr& overlay() const { return overlay_; }
    WebPopup* popup() const { return popup_.get(); }
    const DisplayObjectPtr& closeButton() const { return closeButton_; }

private:
    using Fetched = std::function<void(std::optional<std::string> page)>;
    void fetch(Fetched done);
    [[nodiscard]] bool writePage(const std::string& page) const;
    void show();
    // Removes the overlay and the popup; the callback of the way it closed follows.
    void close(bool clickThrough);
    void removeOverlay();
    bool allowAddress(const std::string& url);

    Options options_;
    Callback onClickThrough_, onClose_;
    bool cached_ = false;
    bool enabled_ = true;
    GroupPtr overlay_;
    DisplayObjectPtr closeButton_;
    std::unique_ptr<WebPopup> popup_;
    // Counts the overlays removed: a click-through acts only while its own overlay shows.
    std::uint64_t showings_ = 0;
    bool clickThroughPending_ = false;
    bool showingPage_ = false;
};

void defineModule(const std::string& libPath);

}  // namespace qk::QKInterstitialHTML
