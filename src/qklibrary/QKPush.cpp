#include "qklibrary/QKPush.hpp"

#include <cctype>
#include <regex>

#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/net/Base64.hpp"
#include "platform/net/Http.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"

namespace qk::QKPush {

namespace {

// "try " in any letter case, then the longest run of characters that are no punctuation.
constexpr const char* kDefaultLinkPattern = "([Tt][Rr][Yy] [^!-/:-@\\[-`{-~]*)";

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    Function listener;
};

Value config() {
    const Value c = QKRequire::require(QKGlobals::libConfigPath() + kConfigModule);
    return c.isTable() ? c : Value(Table::make());
}

// A host name or an IPv4 address, with an optional port: what an opener can take as it stands.
bool isPlainHost(const Url& url) {
    if (!url.host || url.host->empty()) return false;
    for (unsigned char c : *url.host) {
        if (!std::isalnum(c) && c != '.' && c != '-') return false;
    }
    if (url.port) {
        for (unsigned char c : *url.port) {
            if (!std::isdigit(c)) return false;
        }
    }
    return true;
}

bool isHttps(const std::string& url) {
    const auto parsed = Url::parse(url);
    if (!parsed || !parsed->scheme || !isPlainHost(*parsed)) return false;
    std::string scheme = *parsed->scheme;
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "https";
}

// A link word keeps letters, digits, "-" and "_"; anything else is escaped, so the word stays one
// path segment of the short-link site.
std::string escapeWord(const std::string& word) {
    std::string out;
    for (unsigned char c : word) {
        if (std::isalnum(c) || c == '-' || c == '_') out += static_cast<char>(c);
        else out += urlEscape(std::string(1, static_cast<char>(c)));
    }
    return out;
}

std::optional<std::string> plainHttpAddress(const std::string& text) {
    const auto at = text.find("http://");
    if (at == std::string::npos) return std::nullopt;
    std::size_t end = at + 7;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at + 7) return std::nullopt;
    const std::string address = text.substr(at, end - at);
    const auto parsed = Url::parse(address);
    if (!parsed || parsed->scheme != std::optional<std::string>("http") || !isPlainHost(*parsed)) return std::nullopt;
    return address;
}

void open(const std::string& url) { static_cast<void>(QKStoreRedirector::openURL(url)); }

}  // namespace

std::optional<std::string> linkOf(const std::string& fullText) {
    const std::string text = fullText.substr(0, kMaxSearchedText);
    if (auto address = plainHttpAddress(text)) return address;
    const Value c = config();
    const std::string pattern = c["linkRegex"].isString() ? c["linkRegex"].asString() : kDefaultLinkPattern;
    std::smatch match;
    try {
        const std::regex re(pattern);
        if (!std::regex_search(text, match, re) || match.size() < 2 || !match[1].matched) return std::nullopt;
    } catch (const std::regex_error&) {
        logWarning("QKPush: `linkRegex` of QKPushConfig is not a regular expression");
        return std::nullopt;
    }
    std::string word = match[1].str();
    for (char& ch : word) {
        const auto u = static_cast<unsigned char>(ch);
        ch = std::isspace(u) ? '-' : static_cast<char>(std::tolower(u));
    }
    std::string base;
    if (c["linkBaseURL"].isString()) {
        base = c["linkBaseURL"].asString();
    } else if (const auto settings = QKBuildSettingsInfo::get(); settings && settings->table) {
        base = settings->table->get(kLinkBaseSetting).stringOr("");
    }
    if (base.empty()) return std::nullopt;
    return base + escapeWord(word);
}

std::optional<TokenRequest> tokenRequest(const std::string& token) {
    const Value c = config();
    const Value key = c["appKey"], secret = c["appSecret"], service = c["serviceURL"];
    if (!key.isString() || !secret.isString() || !service.isString() || token.empty()) return std::nullopt;
    if (!isHttps(service.asString())) {
        logWarning("QKPush: the push service address is not https; the device token is not sent");
        return std::nullopt;
    }
    std::string base = service.asString();
    while (!base.empty() && base.back() == '/') base.pop_back();
    return TokenRequest{base + kTokenPath + urlEscape(token),
                        "Basic " + base64Encode(key.asString() + ":" + secret.asString())};
}

void receivedNotification(const Value& event) {
    if (!event.isTable()) return;
    const std::string text = event["alert"].stringOr("");
    if (event["applicationState"] == Value("active")) {
        Native* native = Native::current();
        if (!native) return;
        native->alerts().show("Push Alert", text, {"Close", "View"}, [text](const AlertAnswer& answer) {
            if (answer.action != AlertAnswer::Action::Clicked || answer.index != 2) return;
            if (const auto link = linkOf(text)) open(*link);
        });
        return;
    }
    if (const auto link = linkOf(text)) open(*link);
}

void notificationEvent(const Value& event) {
    if (!event.isTable()) return;
    const Value type = event["type"];
    if (type == Value("remoteRegistration")) {
        if (!event["token"].isString()) return;
        const auto request = tokenRequest(event["token"].asString());
        Http* http = Http::current();
        if (!request || !http) return;
        HttpRequest put(request->url, "PUT");
        put.headers.push_back({"Authorization", request->authorization});
        // The answer is not examined; a failed registration is tried again at the next start.
        static_cast<void>(http->request(std::move(put), [](const HttpResponse&) {}));
    } else if (type == Value("remote")) {
        receivedNotification(event);
    }
}

void init() {
    // Fresh each call: a second `init` adds a second listener, as documented.
    kernel::runtime().addEventListener("notification",
                                       Function::fromVoid([](const Values& a) { notificationEvent(arg(a, 0)); }));
}

Value makeModule() {
    auto s = kernel::perLoop<State>(kernel::loop());
    if (!s->loaded) {
        s->loaded = true;
        init();
    }
    return Value(Table::make({
        {"init", Function::fromVoid([](const Values&) { init(); })},
        {"receivedNotification", Function::fromVoid([](const Values& a) { receivedNotification(arg(a, 0)); })},
    }));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKPush
