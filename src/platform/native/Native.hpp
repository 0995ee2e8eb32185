#pragma once

// The native user interface of the platform, as the desktop stands in for it: alerts and the
// activity indicator drawn in the window, leaving the app, the idle timer, the status bar, and
// honest stand-ins for what a desktop has no such thing for:
// - the store page ("appStore") and the rating page ("rateApp") popups show an alert that says
//   which page would open; `canShowPopup` answers true for those two and false for the others
//   (mail, sms, social, ...), whose `showPopup` logs and answers false;
// - `openURL` hands http and https addresses to the desktop's opener (xdg-open, started without a
//   shell, the address as one argument) and logs any other address ("itms-apps://", "market://",
//   a URL scheme of another app), answering false for those.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/native/ActivityIndicator.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/native/TextInputs.hpp"
#include "platform/native/WebPopup.hpp"
#include "platform/native/WebViews.hpp"

namespace qk {

class Loop;
class Stage;
class Runtime;
class Group;

enum class StatusBarMode { Hidden, Default, Translucent, Dark, Light };

struct NativeOptions {
    // Ends the program's run (the engine asks its backend to quit); none only logs.
    std::function<void()> quit;
    // Opens an http or https address outside the app and answers whether it could; none starts
    // xdg-open.
    std::function<bool(const std::string& url)> openExternal;
    // Switches the desktop's screen saver; none uses SDL's when the video is up.
    std::function<void(bool allowed)> screenSaver;
};

class Native {
public:
    // The loop, stage and runtime must outlive it. Make it right after the stage, before anything
    // else listens to keys (see Alerts).
    Native(Loop& loop, Stage& stage, Runtime& runtime, NativeOptions options = {});
    ~Native();
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    // The service the program's code reaches (set by whoever makes the engine).
    static Native* current();
    static void setCurrent(Native* native);

    Alerts& alerts();
    ActivityIndicator& activityIndicator();
    // The native text inputs (fields and boxes), drawn under the alerts.
    TextInputs& textInputs();
    // The web views (stand-in panels naming their page), drawn under the text inputs.
    WebViews& webViews();
    // The busy-indicator call as the program reaches it: the replacement a library installed, else
    // the platform's own. `platformSetActivityIndicator` stays the platform's own whatever replaced
    // it, so that a replacement can fall back to it.
    void setActivityIndicator(bool visible);
    void platformSetActivityIndicator(bool visible);
    using ActivityIndicatorCall = std::function<void(bool visible)>;
    // An empty call puts the platform's own back.
    void replaceActivityIndicatorCall(ActivityIndicatorCall call);
    bool activityIndicatorCallReplaced() const;

    // Sends the "applicationExit" system event, then ends the run. Only the first call does
    // anything.
    void requestExit();
    // Ends the run at once, without the exit event.
    void exitNow();
    bool exitRequested() const;

    // Off keeps the screen awake (the screen saver is held off while the app runs).
    void setIdleTimer(bool enabled);
    bool idleTimer() const;

    void setStatusBar(StatusBarMode mode);
    StatusBarMode statusBar() const;

    bool canShowPopup(const std::string& name) const;
    // Options of "appStore" and "rateApp": iOSAppId, androidAppPackageName, nookAppEAN,
    // supportedAndroidStores; the alert names what it finds. Options of "mail": those of
    // `showMailComposer`, with `listener` (a function) hearing {name = "popup", type = "mail",
    // action = "sent" | "cancelled"}. Answers whether a popup showed.
    bool showPopup(const std::string& name, const Value& options = Value());

    // The mail composer: options {to, cc, bcc (a text or a list of texts), subject, body,
    // attachment (one table or a list)}; the panel names the recipients, the subject and how many
    // attachments come. "Send" answers "sent", "Cancel" (and the back key) "cancelled", once.
    // Answers the panel.
    AlertPtr showMailComposer(const Value& options, std::function<void(const std::string& action)> listener);

    // The app icon's badge number: kept for the run and logged. A number that is no whole number
    // counts as 0.
    void setBadge(const Value& number);
    int badge() const;
    // Vibrates: on the desktop a line in the log and a count.
    void vibrate();
    int vibrations() const;

    WebPopup& webPopup();
    bool openURL(const std::string& url);

    // The layer the alerts and the indicator are drawn in, kept on top of the stage.
    const std::shared_ptr<Group>& layer() const;
    // The group of that layer where notification banners are drawn, under the alerts.
    const std::shared_ptr<Group>& bannerLayer() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
