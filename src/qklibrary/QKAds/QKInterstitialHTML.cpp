/*
 * Turns a configured address into an HTML page shown full screen in a web popup. A page travels
 * from the HTTP answer to one file in the temporary directory and from there into the popup,
 * whether it was prepared ahead or fetched when a showing was asked for. While it shows, the
 * popup's address requests are sorted into load, refuse or click-through, and a click-through
 * closes the overlay before the address is opened. Options and callbacks must be set by `init`
 * first, and the module must be owned by a shared_ptr, since requests and timers keep it alive
 * through shared_from_this.
 */
#include "qklibrary/QKAds/QKInterstitialHTML.hpp"

#include <cctype>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Display.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/native/WebPopup.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Files.hpp"
#include "qklibrary/QKAds/AdSupport.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKUI.hpp"

namespace qk::QKInterstitialHTML {

namespace {

constexpr const char* kWhere = "QKInterstitialHTML";
constexpr const char* kFileScheme = "file://";
constexpr double kCloseButtonSize = 44;

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Answers -1 for anything but a hexadecimal digit, which `filePath` takes as a broken escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a "file://" address with its escapes undone; nothing when it names another host or
// holds a broken escape or a NUL.
std::optional<std::string> filePath(std::string_view rest) {
    // The query and fragment are cut before the escapes are undone, so a file name holding "%3F"
    // or "%23" keeps its "?" or "#".
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.empty()) return std::nullopt;
    if (rest.front() != '/') {
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos || rest.substr(0, slash) != "localhost") return std::nullopt;
        rest = rest.substr(slash);
    }
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Two characters must follow the "%": "%41" passes with i = 0 and size 3, "%4" does not.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int hi = hexValue(rest[i + 1]), lo = hexValue(rest[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter "A". Undoing escapes here means "%2e%2e" is
        // already ".." when `decideUrl` normalises the path.
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return path;
}

std::string parameterText(const Value& value, const std::string& name) {
    if (value.isString() || value.isNumber() || value.isBool()) return value.toString();
    throw Error(std::string(kWhere) + ": `requestParams." + name + "` must be a string or a number, got " +
                value.toString());
}

}  // namespace

std::string encodeValue(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Three bytes per input byte covers every case but a line break, which takes six; the string
    // then grows by itself.
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        // The unsigned form is needed for the shifts below: a plain char may be negative above
        // 0x7F and would index outside kHex. Byte 0xC3 gives indexes 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (isAsciiAlphanumeric(c)) out += ch;
        else if (c == ' ') out += '+';
        else if (c == '\n') out += "%0D%0A";
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

// {a = "1 2", b = "x&y"} on "u" gives "u?a=1+2&b=x%26y&". The closing "&" stays, and without
// parameters the address ends in "?".
std::string getAddress(const std::string& url, const Parameters& parameters) {
    std::string address = url + "?";
    for (const auto& [name, value] : parameters) address += name + "=" + encodeValue(value) + "&";
    return address;
}

std::string postBody(const Parameters& parameters) {
    std::string body;
    for (const auto& [name, value] : parameters) body += name + "=" + value + "&";
    return body;
}

UrlDecision decideUrl(const std::string& url, const std::filesystem::path& pageDirectory) {
    namespace fs = std::filesystem;
    // Schemes are read without regard to case: "FILE://" is a file address too.
    std::string scheme = url.substr(0, std::char_traits<char>::length(kFileScheme));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme != kFileScheme) return UrlDecision::clickThrough;
    const auto path = filePath(std::string_view(url).substr(std::char_traits<char>::length(kFileScheme)));
    if (!path || pageDirectory.empty()) return UrlDecision::refuse;
    const fs::path file = fs::path(*path).lexically_normal();
    const fs::path inside = file.lexically_relative(pageDirectory.lexically_normal());
    // With "/tmp/app" as the directory, "/tmp/app/x/../p.html" normalises to "/tmp/app/p.html",
    // relative "p.html", and loads; "/tmp/app/../b" becomes "../b" and is refused. An empty result
    // means the paths have no common root, and "." is the directory itself. The comparison works
    // on the text of the paths, without looking at the disk.
    if (!file.is_absolute() || inside.empty() || *inside.begin() == ".." || inside == ".") return UrlDecision::refuse;
    return UrlDecision::load;
}

Options Options::fromValue(const Value& params) {
    const OptionReader read(kWhere, params);
    Options o;
    o.requestUrl = read.optionalString("requestUrl").value_or("");
    const std::string type = read.optionalString("requestType").value_or("GET");
    // Exactly these two spellings choose POST; any other text means GET.
    o.post = type == "POST" || type == "post";
    const Value given = read.get("requestParams");
    if (given.isTable()) {
        for (const auto& [name, value] : given.asTable()->entries())
            o.requestParams.emplace_back(name.toString(), parameterText(value, name.toString()));
    } else if (!given.isNil()) {
        throw Error(std::string(kWhere) + ": `requestParams` must be a table, got " + given.toString());
    }
    return o;
}

Module::Module() = default;

Module::~Module() = default;

void Module::init(const Value& params, Callback onClickThrough, Callback onClose) {
    // Options are read before the callbacks are replaced, so a raise over a bad field leaves the
    // previous options and callbacks in place.
    options_ = Options::fromValue(params);
    onClickThrough_ = std::move(onClickThrough);
    onClose_ = std::move(onClose);
}

void Module::fetch(Fetched done) {
    Http* http = Http::current();
    if (!http) {
        // Here the answer comes before `fetch` returns, so callers must not count on it arriving
        // later.
        done(std::nullopt);
        return;
    }
    HttpRequest request;
    if (options_.post) {
        request = HttpRequest(options_.requestUrl, "POST");
        request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "text/html"}};
        request.body = postBody(options_.requestParams);
    } else {
        request = HttpRequest(getAddress(options_.requestUrl, options_.requestParams));
    }
    request.maxResponseBytes = kMaxPageBytes;
    // The request holds the module and the answer until it has answered.
    auto self = std::static_pointer_cast<Module>(shared_from_this());
    static_cast<void>(http->request(std::move(request), [self, done = std::move(done)](const HttpResponse& r) {
        if (r.isError) {
            logWarning(std::string(kWhere) + ": the page could not be fetched: " + r.errorMessage);
            done(std::nullopt);
        } else if (r.response.empty()) {
            logWarning(std::string(kWhere) + ": the page came empty");
            done(std::nullopt);
        } else {
            done(r.response);
        }
    }));
}

// Every page goes to the same file name, so there is one stored page, not one per screen.
bool Module::writePage(const std::string& page) const {
    const FileStatus written = Engine::current().files().write(kPageFile, BaseDirectory::Temporary, page);
    if (!written) logError(std::string(kWhere) + ": the page could not be written: " + written.message);
    return written.ok;
}

void Module::cacheScreen(const std::string&) {
    auto self = std::static_pointer_cast<Module>(shared_from_this());
    // Without a page the write is skipped and the flag becomes false. Showing does not clear the
    // flag, so a cached page serves later requests too until another `cacheScreen` changes it.
    fetch([self](std::optional<std::string> page) { self->cached_ = page && self->writePage(*page); });
}

void Module::showInterstitial(const std::string&, OnResult onResult) {
    if (cached_) {
        // The answer is given before the overlay exists, as on the fetching path below;
        // `isShowing` does not yet reflect this showing inside `onResult`.
        if (onResult) onResult(true);
        show();
        return;
    }
    auto self = std::static_pointer_cast<Module>(shared_from_this());
    fetch([self, onResult = std::move(onResult)](std::optional<std::string> page) {
        // The page is written before the answer: one that cannot be shown is no success.
        const bool ok = page && self->writePage(*page);
        if (onResult) onResult(ok);
        if (ok) self->show();
    });
}

bool Module::allowAddress(const std::string& url) {
    if (showingPage_) return true;
    // If the directory cannot be found, an empty path is passed and `decideUrl` refuses every file
    // address.
    const auto directory = Engine::current().files().path("", BaseDirectory::Temporary);
    switch (decideUrl(url, directory ? directory.value : std::filesystem::path())) {
        case UrlDecision::load: return true;
        case UrlDecision::refuse:
            logWarning(std::string(kWhere) + ": the page may not load '" + url + "'");
            return false;
        case UrlDecision::clickThrough: break;
    }
    // The first link followed counts. The timer holds the module until it has fired (the module
    // does not hold the timer, so nothing is left holding itself); it acts only on the showing it was
    // started for.
    if (clickThroughPending_) return false;
    // Stays set until `removeOverlay` clears it, so further links on the same showing are dropped
    // without a second timer. Closing is put off to the timer because `close` destroys the popup,
    // which is still inside its own listener call at this point.
    clickThroughPending_ = true;
    auto self = std::static_pointer_cast<Module>(shared_from_this());
    AdSupport::after(
        kClickThroughDelayMs,
        [self, url, showing = showings_] {
            // Started at showings_ = 3, the timer finds 4 if the overlay was closed or replaced
            // meanwhile, and does nothing.
            if (self->showings_ != showing || !self->isShowing()) return;
            self->close(true);
            static_cast<void>(QKStoreRedirector::openURL(url));
        },
        true);
    return false;
}

void Module::show() {
    // An overlay still up is replaced without either closing callback running.
    removeOverlay();
    const auto m = QKGlobals::screenMetrics();
    overlay_ = std::make_shared<Group>();
    auto backdrop = display::newRect(overlay_, m.centerX, m.centerY, m.screenWidth, m.screenHeight);
    backdrop->setFillColor(0, 0, 0, 0.6);
    backdrop->setHitTestable(true);
    // Answering true marks the event as handled, so it does not reach what lies under the
    // backdrop.
    const Function swallow([](const Values&) { return Values{true}; });
    backdrop->addEventListener("touch", swallow);
    backdrop->addEventListener("tap", swallow);

    // The popup is drawn in a layer of the overlay, so that the close button stays above the page.
    auto popupLayer = std::make_shared<Group>();
    overlay_->insert(popupLayer);

    const std::string image = QKGlobals::libAssetsFolder() + "QKClose_button.png";
    // The button and the popup are reached from the module, so a strong pointer in their listeners
    // would close a ring and the module would never be freed.
    std::weak_ptr<Module> weak = std::static_pointer_cast<Module>(shared_from_this());
    auto button = QKUI::newButton(Table::make({{"defaultSrc", image},
                                               {"overSrc", image},
                                               {"defaultX", kCloseButtonSize},
                                               {"defaultY", kCloseButtonSize},
                                               {"overX", kCloseButtonSize},
                                               {"overY", kCloseButtonSize},
                                               {"emboss", true},
                                               {"id", "closeBtn"},
                                               // The overlay owns its button; the module may
                                               // have gone when a touch ends on it.
                                               {"onRelease", Function::fromVoid([weak](const Values&) {
                                                    if (auto module = weak.lock()) module->close(false);
                                                })}}));
    // Inserting moves it from the stage, where it was made, whole (removing it would finish it).
    overlay_->insert(button);
    // Half the size inward from each edge: with screenRight 320 and screenTop 0 the 44-unit button
    // sits at (298, 22).
    button->setPosition(m.screenRight - kCloseButtonSize / 2, m.screenTop + kCloseButtonSize / 2);
    closeButton_ = button;
    display::place(nullptr, overlay_);
    overlay_->toFront();

    WebPopupOptions o;
    o.x = m.screenLeft + kPopupInset;
    o.y = m.screenTop + kPopupInset;
    // The inset counts on both sides: a 320 x 480 screen gives a popup of 276 x 436.
    o.width = m.screenWidth - 2 * kPopupInset;
    o.height = m.screenHeight - 2 * kPopupInset;
    o.hasBackground = true;
    // The popup is the module's own: its listener reaches the module only while it lives.
    o.urlRequest = Function([weak](const Values& a) -> Values {
        auto module = weak.lock();
        if (!module) return {false};
        if (module->allowAddress(arg(a, 0)["url"].stringOr(""))) return {};
        return {false};
    });
    o.baseDir = std::string(baseDirectoryName(BaseDirectory::Temporary));
    popup_ = std::make_unique<WebPopup>(Engine::current().stage(), popupLayer.get());
    // The page itself is the one address the module names, so it loads whatever form it is asked in.
    showingPage_ = true;
    static_cast<void>(popup_->show(kPageFile, std::move(o)));
    // Cleared as soon as the call returns, so addresses asked for later go through `decideUrl`.
    showingPage_ = false;
}

void Module::removeOverlay() {
    // Counted even when nothing was showing, which makes the first showing number 1.
    ++showings_;
    clickThroughPending_ = false;
    // The popup goes before the overlay because it was built on a raw pointer to a layer the
    // overlay owns.
    if (popup_) popup_->cancel();
    popup_.reset();
    if (overlay_) overlay_->removeSelf();
    overlay_.reset();
    closeButton_.reset();
}

void Module::close(bool clickThrough) {
    // A second close finds no overlay and stops, so one showing reports its closing at most once.
    if (!overlay_) return;
    removeOverlay();
    // The callback is copied and runs last, with the state already cleared, so it may start a new
    // showing or call `init` without disturbing this call.
    const Callback callback = clickThrough ? onClickThrough_ : onClose_;
    if (callback) callback();
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        // The module is made inside the factory, when the definition is run, and make_shared gives
        // it the ownership shared_from_this relies on.
        return Value(QKInterstitialModule::makeTable(std::make_shared<Module>(), "interstitialEnabled"));
    });
}

}  // namespace qk::QKInterstitialHTML
