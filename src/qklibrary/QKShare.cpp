/*
 * Turns a share request into a complete set of parameters and hands it to the sharing service of
 * the running platform. The public entry defers the work to a timer tick; there the request is
 * resolved, which validates it and fills its gaps, and then one platform branch is chosen. No
 * state is kept between requests, and a request that fails validation raises before any popup or
 * post is started.
 */
#include "qklibrary/QKShare.hpp"

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/native/Native.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKWPWrappers/WPServiceBridges.hpp"

namespace qk::QKShare {

namespace {

Value socialClient() { return QKRequire::require(QKGlobals::libPath() + kSocialClientModule); }

Value first(const Values& v) { return v.empty() ? Value() : v.front(); }

// Accepts the four directory names as strings, or any object value; nil, numbers and other strings
// are refused, which makes the image check in `resolve` raise.
bool isBaseDirectory(const Value& v) {
    if (v.isString()) {
        const std::string& s = v.asString();
        return s == "ResourceDirectory" || s == "DocumentsDirectory" || s == "TemporaryDirectory" ||
               s == "CachesDirectory";
    }
    // The platform's directory constants are objects of their own.
    return v.isObject();
}

// Only a table with a truthy `isError` counts as a failure; any other answer, nil included, shows
// the success text. Without a native layer no alert is shown.
void showPostAnswer(const Value& event) {
    Native* native = Native::current();
    if (!native) return;
    const bool failed = event.isTable() && event["isError"].truthy();
    native->alerts().show("Facebook Share", failed ? "Error sharing on Facebook" : "Facebook shared sucessfully.",
                          {"Ok"}, nullptr);
}

void postThroughSocialClient(const TablePtr& r) {
    const Value client = socialClient();
    const Value callback = Function::fromVoid([](const Values& a) { showPostAnswer(arg(a, 0)); });
    // An image takes precedence: it is posted as `source` alone, without message, caption or link.
    // A client that lacks the function leaves the request without a post or an alert.
    if (r->get("image").isTable()) {
        const Value post = fieldOf(client, "postPhotoToUserAlbum");
        if (post.isFunction())
            post.asFunction()({Value(Table::make(
                {{"requestParams", Value(Table::make({{"source", r->get("image")}}))}, {"callback", callback}}))});
        return;
    }
    // `resolve` fills in no caption, so a text post through this path needs one from the caller.
    if (r->get("caption").isNil()) {
        logInfo("Error :: QKShare :: postToWall is missing field 'caption'");
        return;
    }
    const Value post = fieldOf(client, "postToWall");
    if (!post.isFunction()) return;
    post.asFunction()({Value(Table::make({{"requestParams", Value(Table::make({{"name", r->get("appName")},
                                                                               {"caption", r->get("caption")},
                                                                               {"description", r->get("message")},
                                                                               {"link", r->get("link")}}))},
                                          {"callback", callback}}))});
}

}  // namespace

// Works on a deep copy, so the defaults and the extended message never reach the caller's table. A
// request without a `requestParams` table becomes an empty one and ends at the message or image
// error below.
TablePtr resolve(const Value& request) {
    const Value params = request.isTable() ? request["requestParams"] : Value();
    TablePtr r = params.isTable() ? params.asTable()->deepcopy() : Table::make();
    if (!r->get("messageOptions").isTable()) r->set("messageOptions", Value(Table::make()));
    const TablePtr messageOptions = r->get("messageOptions").asTable();
    // The store name has to be in place before the localisation, which reads these options. The
    // social client module is required here only when the caller gave no `store_name`.
    if (messageOptions->get("store_name").isNil()) {
        const Value storeName = fieldOf(socialClient(), "getStoreName");
        if (storeName.isFunction()) messageOptions->set("store_name", first(storeName.asFunction()({})));
    }
    // From here on `r` is the table the localisation answered. Hashtags are appended later, so
    // they do not take part in it.
    if (!r->get("message").isNil()) r = QKI18n::localizeTable(QKI18n::format("QKShare"), r);
    const auto settings = QKBuildSettingsInfo::get();
    // `url` wins over `link`, and both names then carry the same value: url "a" with link "b"
    // leaves "a" in both. With neither given and no website setting the link stays nil, and the
    // branches of `shareNow` must cope with that.
    Value link = !r->get("url").isNil() ? r->get("url") : r->get("link");
    if (link.isNil() && settings && settings->table) link = settings->table->get(kWebsiteSetting);
    r->set("link", link);
    r->set("url", link);
    if (r->get("appName").isNil() && settings) r->set("appName", settings->appName);
    if (r->get("serviceName").isNil()) r->set("serviceName", "");
    if (!r->get("hashtags").isTable()) r->set("hashtags", Value(Table::make()));

    const Value message = r->get("message");
    const Value image = r->get("image");
    // Either part is enough. A message that is not a string, such as a number, does not count as
    // one, so it needs an image beside it to get past this check.
    if (!message.isString() && !image.isTable())
        throw Error("[ERROR - QKShare] Configure 'message' or 'image' on 'QKShare params'.");
    if (image.isTable() && (!image["filename"].isString() || !isBaseDirectory(image["baseDir"])))
        throw Error("[ERROR - QKShare] Image table must have fields 'filename' and 'baseDir'.");
    // Hashtags go with a message; an image shared alone carries none.
    if (message.isString()) {
        std::string text = message.asString();
        const TablePtr tags = r->get("hashtags").asTable();
        // Table positions start at 1. The message "Hi" with the tags "fun" and "game" becomes "Hi
        // #fun #game".
        for (std::size_t i = 1; i <= tags->length(); ++i) text += " #" + tags->get(static_cast<double>(i)).toString();
        r->set("message", text);
    }
    return r;
}

void shareNow(const Value& request) {
    const TablePtr r = resolve(request);
    const auto platform = QKGlobals::platform();
    // An iOS version below 7 fails this test and falls through the other branches to the social
    // client.
    if (platform.ios && platform.majorVersion >= 7) {
        auto items = Table::make();
        // The sheet takes a list of typed items, so an absent part is left out instead of being
        // passed as nil. The order is image, text, link.
        if (r->get("image").isTable())
            items->append(Value(Table::make({{"type", "image"}, {"value", r->get("image")}})));
        if (r->get("message").isString())
            items->append(Value(Table::make({{"type", "string"}, {"value", r->get("message")}})));
        if (!r->get("link").isNil()) items->append(Value(Table::make({{"type", "url"}, {"value", r->get("link")}})));
        static_cast<void>(QKStoreRedirector::showPopup(
            "activity", Value(Table::make({{"items", Value(items)},
                                           {"permittedArrowDirections", Value(Table::list({"up", "down"}))}}))));
    } else if (platform.android) {
        auto options =
            Table::make({{"service", r->get("serviceName")}, {"message", r->get("message")}, {"url", r->get("link")}});
        // This popup gets its images as a list, so the single image is wrapped in one.
        if (r->get("image").isTable()) options->set("image", Value(Table::list({r->get("image")})));
        static_cast<void>(QKStoreRedirector::showPopup("social", Value(options)));
    } else if (platform.winphone) {
        WPServiceBridges::share(r->get("serviceName"), Value(Table::make({{"service", r->get("serviceName")},
                                                                          {"message", r->get("message")},
                                                                          {"url", r->get("link")},
                                                                          {"image", r->get("image")}})));
    } else {
        postThroughSocialClient(r);
    }
}

void share(const Value& request) {
    // On the next tick, as the share sheet expects to open outside the caller's touch handling.
    QKTimer::load(kernel::loop())->performWithDelay(0, Value(Function::fromVoid([request](const Values&) {
                                                        // An error raised by the validation surfaces from
                                                        // the timer callback; the caller of `share` has
                                                        // already returned and cannot catch it.
                                                        shareNow(request);
                                                    })));
}

Value makeModule() {
    return Value(Table::make({{"share", Function::fromVoid([](const Values& a) { share(arg(a, 0)); })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKShare
