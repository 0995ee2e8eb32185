/*
 * Brings together the desktop's versions of a phone's native services and draws them in one layer
 * over the stage. Native makes each service, fixes which lies over which, and uses a frame hook to
 * lift the layer back up when something has covered it while a service shows. Popups and the mail
 * composer are played through alerts, web addresses go to the desktop's opener, and the badge and
 * vibration are just remembered and logged. Functions in the options, where given, take the place
 * of quitting, opening addresses and switching the screen saver. The order in which the
 * constructor makes the services matters both for drawing and for who hears the keys first.
 */
#include "platform/native/Native.hpp"

#include <SDL.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <vector>

#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

// POSIX leaves this declaration to the program. It is passed on so that the opener runs in the
// same environment as the app.
extern char** environ;

namespace qk {

namespace {

// Not owned; the destructor clears it if it still points at the object going away.
Native* gCurrent = nullptr;

bool isWebAddress(const std::string& url) {
    std::string head = url.substr(0, 8);
    for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

bool hasControlCharacters(const std::string& s) {
    // Read as unsigned char so that the bytes of UTF-8 text, from 0x80 up, pass; as signed values
    // they would be negative and fall under 0x20.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// Openers started and not yet reaped; they run on their own (a browser may stay up for long), so
// they are collected without waiting.
std::vector<pid_t>& openers() {
    // One list for the whole process, shared by whatever Native objects there are, as child
    // processes belong to the process.
    static std::vector<pid_t> pids;
    return pids;
}

void reapOpeners() {
    auto& pids = openers();
    std::erase_if(pids, [](pid_t pid) {
        int status = 0;
        // With WNOHANG, waitpid answers 0 for a child that still runs, and that one is kept. Its
        // pid (ended and now collected) or -1 (no child to wait for) takes it off the list.
        return waitpid(pid, &status, WNOHANG) != 0;
    });
}

// Starts xdg-open with the address as its only argument; no shell sees it.
bool desktopOpen(const std::string& url) {
    reapOpeners();
    pid_t pid = 0;
    // argv wants pointers to writable characters, so both strings are copied into locals that live
    // through the call.
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    // posix_spawnp looks the program up in PATH and answers an error number, 0 for success. True
    // therefore means that the opener was started, not that a page came up.
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    openers().push_back(pid);
    return true;
}

}  // namespace

// Shared so that the frame hook can hold it weakly. The services are pointers because the
// constructor makes them one by one, in an order that matters, and the destructor ends them in an
// order of its own.
struct Native::Impl {
    Loop& loop;
    Stage& stage;
    Runtime& runtime;
    NativeOptions options;
    std::shared_ptr<Group> layer;
    std::shared_ptr<Group> indicatorLayer;
    std::unique_ptr<ActivityIndicator> indicator;
    // Empty while the platform's own indicator is in use.
    std::function<void(bool)> indicatorCall;
    std::unique_ptr<Alerts> alerts;
    std::unique_ptr<TextInputs> textInputs;
    std::unique_ptr<WebPopup> webPopup;
    std::shared_ptr<Group> bannerLayer;
    int badge = 0;
    int vibrations = 0;
    std::unique_ptr<WebViews> webViews;
    bool exitRequested = false;
    bool idleTimer = true;
    StatusBarMode statusBar = StatusBarMode::Default;
    Loop::FrameHookId hook = 0;

    Impl(Loop& l, Stage& s, Runtime& r, NativeOptions o) : loop(l), stage(s), runtime(r), options(std::move(o)) {}

    void quit() {
        if (options.quit) options.quit();
        else logInfo("Native: the app asked to end");
    }

    void frame() {
        keepOnTop();
        if (!openers().empty()) reapOpeners();
    }

    void keepOnTop() {
        if (coveredWhileShowing()) layer->toFront();
    }

    // Something shows (nothing showing leaves the order alone) and the layer is not on top.
    bool coveredWhileShowing() const {
        // Without a parent the layer is not on the stage, and there is no order to mend.
        Group* parent = layer->parent();
        if (!parent) return false;
        if (indicatorLayer->numChildren() == 0 && alerts->layer()->numChildren() == 0 &&
            textInputs->layer()->numChildren() == 0 && !webPopup->isVisible() && bannerLayer->numChildren() == 0 &&
            webViews->layer()->numChildren() == 0) {
            return false;
        }
        // Children count from 1 and the last one is on top: of three children, child(3) has to be
        // the layer.
        return parent->child(parent->numChildren()) != layer;
    }

    // Covers both things `frame` does. While an opener runs, frames keep being asked for until it
    // has ended and been collected.
    bool hasFrameWork() const { return coveredWhileShowing() || !openers().empty(); }
};

Native::Native(Loop& loop, Stage& stage, Runtime& runtime, NativeOptions options)
    : impl_(std::make_shared<Impl>(loop, stage, runtime, std::move(options))) {
    Impl& s = *impl_;
    s.layer = std::make_shared<Group>();
    stage.insert(s.layer);
    // The indicator has a layer of its own under the alerts', so an alert is never covered by it.
    s.indicatorLayer = std::make_shared<Group>();
    s.layer->insert(s.indicatorLayer);
    // The services put their own layers into this one, so a single `toFront` on it lifts them all.
    s.indicator = std::make_unique<ActivityIndicator>(loop, stage, s.indicatorLayer.get());
    s.alerts = std::make_unique<Alerts>(loop, stage, runtime, s.layer.get());
    // Made after the alerts, so an open alert hears the keys first; drawn under them.
    s.textInputs = std::make_unique<TextInputs>(loop, stage, runtime, s.layer.get());
    s.textInputs->layer()->toBack();
    // The web popup lies under the alerts and over the stage.
    auto webLayer = std::make_shared<Group>();
    s.layer->insert(webLayer);
    webLayer->toBack();
    s.webPopup = std::make_unique<WebPopup>(stage, webLayer.get());
    // Banners lie over the web popup and under the alerts.
    s.bannerLayer = std::make_shared<Group>();
    s.layer->insert(s.bannerLayer);
    s.bannerLayer->toBack();
    // Sending the banner layer to the back put it under the web layer too, so the web layer is
    // sent back once more.
    webLayer->toBack();
    s.webViews = std::make_unique<WebViews>(loop, *s.layer);
    // The order is now, from back to front: web views, web popup, banners, text inputs, activity
    // indicator, alerts. A service added later needs its place in this row and a test in
    // `coveredWhileShowing`, or it will not be lifted when covered.
    s.webViews->layer()->toBack();
    std::weak_ptr<Impl> weak = impl_;
    s.hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->frame();
        },
        [weak] {
            auto impl = weak.lock();
            return impl && impl->hasFrameWork();
        });
}

Native::~Native() {
    // The hook goes first, because `frame` reads the services that are reset below. The layer
    // leaves the stage last, once no service draws in it.
    impl_->loop.removeFrameHook(impl_->hook);
    impl_->webPopup.reset();
    impl_->webViews.reset();
    impl_->textInputs.reset();
    impl_->alerts.reset();
    impl_->indicator.reset();
    impl_->layer->removeSelf();
    if (gCurrent == this) gCurrent = nullptr;
}

Native* Native::current() { return gCurrent; }
void Native::setCurrent(Native* native) { gCurrent = native; }

Alerts& Native::alerts() { return *impl_->alerts; }
TextInputs& Native::textInputs() { return *impl_->textInputs; }
WebViews& Native::webViews() { return *impl_->webViews; }
ActivityIndicator& Native::activityIndicator() { return *impl_->indicator; }

void Native::setActivityIndicator(bool visible) {
    if (impl_->indicatorCall) {
        // The replacement may call back into the platform's own; hold it while it runs.
        const ActivityIndicatorCall call = impl_->indicatorCall;
        call(visible);
        return;
    }
    // `platformSetActivityIndicator` does not look at the replacement, so a replacement can call
    // it without coming back to itself.
    platformSetActivityIndicator(visible);
}

// An empty call brings the platform's own indicator back.
void Native::replaceActivityIndicatorCall(ActivityIndicatorCall call) { impl_->indicatorCall = std::move(call); }

bool Native::activityIndicatorCallReplaced() const { return static_cast<bool>(impl_->indicatorCall); }

void Native::platformSetActivityIndicator(bool visible) {
    impl_->indicator->setVisible(visible);
    // Done here as well as in the frame hook, so that the order is right at once.
    impl_->keepOnTop();
}

void Native::requestExit() {
    if (impl_->exitRequested) return;
    // Set before the event goes out: a listener of "applicationExit" that asks for the exit again
    // returns at the check above, so the event is sent once. Quitting waits until the dispatch has
    // returned.
    impl_->exitRequested = true;
    impl_->runtime.dispatchSystemEvent("applicationExit");
    impl_->quit();
}

// Leaves without the "applicationExit" event. The flag is set all the same, so a later
// `requestExit` does nothing.
void Native::exitNow() {
    impl_->exitRequested = true;
    impl_->quit();
}

bool Native::exitRequested() const { return impl_->exitRequested; }

void Native::setIdleTimer(bool enabled) {
    // Remembered in every case, so `idleTimer` gives the last wish even when neither the option
    // nor SDL's video is there to act on it. True lets the screen saver come.
    impl_->idleTimer = enabled;
    if (impl_->options.screenSaver) {
        impl_->options.screenSaver(enabled);
    } else if (SDL_WasInit(SDL_INIT_VIDEO)) {
        if (enabled) SDL_EnableScreenSaver();
        else SDL_DisableScreenSaver();
    }
}

bool Native::idleTimer() const { return impl_->idleTimer; }

void Native::setStatusBar(StatusBarMode mode) {
    impl_->statusBar = mode;
    // Hidden alone changes the screen; the other modes all count as shown and differ just in what
    // `statusBar` answers.
    impl_->stage.screen().setStatusBarHidden(mode == StatusBarMode::Hidden);
}

StatusBarMode Native::statusBar() const { return impl_->statusBar; }

bool Native::canShowPopup(const std::string& name) const {
    return name == "appStore" || name == "rateApp" || name == "mail";
}

bool Native::showPopup(const std::string& name, const Value& options) {
    if (!canShowPopup(name)) {
        logInfo("Native: the desktop has no '" + name + "' popup");
        return false;
    }
    if (name == "mail") {
        // Held by value in the callback, because the answer comes after this method has returned.
        // A listener that is not a function is passed over when the answer arrives.
        const Value listener = options.isTable() ? options["listener"] : Value();
        showMailComposer(options, [listener](const std::string& action) {
            if (!listener.isFunction()) return;
            listener.asFunction()({Value(Table::make({{"name", "popup"}, {"type", "mail"}, {"action", action}}))});
        });
        return true;
    }
    // Ids may be given as numbers; options that are no table name no app.
    const OptionReader read("showPopup", options.isTable() ? options : Value());
    std::string app = read.textOr("iOSAppId").value_or("");
    const std::string package = read.textOr("androidAppPackageName").value_or("");
    const std::string ean = read.textOr("nookAppEAN").value_or("");
    // Lists the ids that were given, with commas between: "123" and "a.b" give "App Store id 123,
    // package a.b".
    std::string which;
    if (!app.empty()) which += "App Store id " + app;
    // The std::string around the separator is needed, as two character literals cannot be joined
    // with +.
    if (!package.empty()) which += std::string(which.empty() ? "" : ", ") + "package " + package;
    if (!ean.empty()) which += std::string(which.empty() ? "" : ", ") + "Nook EAN " + ean;
    if (which.empty()) which = "this app";
    const bool rating = name == "rateApp";
    const std::string message = std::string("The ") + (rating ? "rating" : "store") + " page of " + which +
                                " would open here; the desktop has no app store.";
    // No listener is passed, so the way the user closes it is not reported; true from this method
    // means that the alert was shown.
    impl_->alerts->show(rating ? "Rate this app" : "Store page", message, {"Close"}, nullptr);
    impl_->keepOnTop();
    return true;
}

bool Native::openURL(const std::string& url) {
    // Checked before the address can reach the log or another program; this warning leaves the
    // text out for the same reason, as a line break in it would split the log line.
    if (url.empty() || hasControlCharacters(url)) {
        logWarning("Native: openURL refused a malformed address");
        return false;
    }
    if (!isWebAddress(url)) {
        logInfo("Native: the desktop cannot open '" + url + "'");
        return false;
    }
    // The option decides alone when it is set: if it answers false, the desktop's opener is not
    // tried.
    const bool opened = impl_->options.openExternal ? impl_->options.openExternal(url) : desktopOpen(url);
    if (!opened) logWarning("Native: could not open '" + url + "'");
    return opened;
}

namespace {

// "a, b" of a text or a list of texts; other values name nobody.
std::string addressList(const Value& v) {
    if (v.isString()) return v.asString();
    std::string out;
    if (!v.isTable()) return out;
    // Entries that are not text are skipped and leave no stray comma: "a", 5, "b" gives "a, b".
    for (std::size_t i = 1; i <= v.asTable()->length(); ++i) {
        const Value item = v.asTable()->get(static_cast<double>(i));
        if (!item.isString()) continue;
        out += (out.empty() ? "" : ", ") + item.asString();
    }
    return out;
}

std::size_t attachmentCount(const Value& v) {
    if (!v.isTable()) return 0;
    // One attachment is a table with a filename; a list holds several.
    if (!v["filename"].isNil()) return 1;
    // An empty table counts as 0, and the composer then writes no attachment line.
    return v.asTable()->length();
}

}  // namespace

// Plays the composer as an alert with the message's heads as its text; nothing is sent. Options
// that are no table count as empty, which gives "To: (nobody)" and an empty subject.
AlertPtr Native::showMailComposer(const Value& options, std::function<void(const std::string&)> listener) {
    const Value o = options.isTable() ? options : Value(Table::make());
    std::string message;
    const std::string to = addressList(o["to"]);
    const std::string cc = addressList(o["cc"]);
    const std::string bcc = addressList(o["bcc"]);
    message += "To: " + (to.empty() ? std::string("(nobody)") : to);
    if (!cc.empty()) message += "\nCc: " + cc;
    if (!bcc.empty()) message += "\nBcc: " + bcc;
    message += "\nSubject: " + o["subject"].stringOr("");
    if (const std::size_t n = attachmentCount(o["attachment"]); n > 0)
        message += "\n" + std::to_string(n) + (n == 1 ? " attachment" : " attachments");
    logInfo("Native: mail composer " + message);
    auto alert = impl_->alerts->show(
        "New Message", message, {"Cancel", "Send"}, [listener = std::move(listener)](const AlertAnswer& answer) {
            // Buttons count from 1, so 2 is "Send". The "Cancel" button (1) and an alert cancelled
            // by key or program both come out as "cancelled". Changing the order of the labels
            // means changing this number.
            const bool sent = answer.action == AlertAnswer::Action::Clicked && answer.index == 2;
            if (listener) listener(sent ? "sent" : "cancelled");
        });
    impl_->keepOnTop();
    return alert;
}

void Native::setBadge(const Value& number) {
    // A value that is not a number, or one that gives no whole number, sets the badge to 0.
    const auto whole = number.isNumber() ? asWhole(number.asNumber(), Whole::Clamp) : std::nullopt;
    impl_->badge = whole.value_or(0);
    logInfo("Native: the icon badge is " + std::to_string(impl_->badge));
}

int Native::badge() const { return impl_->badge; }

void Native::vibrate() {
    // The desktop has nothing to shake, so the calls are counted for `vibrations` to report.
    ++impl_->vibrations;
    logInfo("Native: vibrate");
}

int Native::vibrations() const { return impl_->vibrations; }

WebPopup& Native::webPopup() { return *impl_->webPopup; }

const std::shared_ptr<Group>& Native::layer() const { return impl_->layer; }
const std::shared_ptr<Group>& Native::bannerLayer() const { return impl_->bannerLayer; }

}  // namespace qk
