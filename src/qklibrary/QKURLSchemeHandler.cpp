/*
 * Builds links that carry a table as JSON and turns the links that open the application back into
 * tables. State is kept once per event loop and shared by load(), systemEvent() and makeModule().
 * An open event passes through decodePayload(), is recorded in the state and in the module table's
 * "params" field, and is then signalled on the notification hub.
 */
#include "qklibrary/QKURLSchemeHandler.hpp"

#include "platform/Json.hpp"
#include "platform/net/Url.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKURLSchemeHandler {

namespace {

struct State {
    explicit State(Loop&) {}
    bool loaded = false;
    Function listener;
    TablePtr module;
    Value params;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

}  // namespace

void load() {
    auto s = state();
    if (s->loaded) return;
    // Set before the listener is added, so a later call returns early and init can register the
    // same stored Function again.
    s->loaded = true;
    s->listener = Function::fromVoid([](const Values& a) { systemEvent(arg(a, 0)); });
    kernel::runtime().addEventListener("system", s->listener);
}

std::string authority() {
    const auto settings = QKBuildSettingsInfo::get();
    const Value value = settings && settings->table ? settings->table->get(kAuthoritySetting) : Value();
    return value.isString() ? value.asString() : std::string();
}

std::string buildURL(const std::string& scheme, const Value& data) {
    const std::string base = scheme + "://" + authority() + kPath;
    std::string text;
    // Nil data is encoded as an empty table, so the link still has a parameters part.
    if (!json::tryEncode(data.isNil() ? Value(Table::make()) : data, text)) return base;
    return base + ";" + urlEscape(text);
}

std::optional<TablePtr> decodePayload(const std::string& url) {
    const auto parsed = Url::parse(url);
    if (!parsed || !parsed->params) return std::nullopt;
    const auto decoded = json::decode(urlUnescape(*parsed->params));
    if (!decoded || !decoded->isTable()) return std::nullopt;
    return decoded->asTable();
}

void systemEvent(const Value& event) {
    if (!event.isTable() || event["type"] != Value("applicationOpen") || !event["url"].isString()) return;
    const std::string url = event["url"].asString();
    // An unreadable URL leaves the last params as they were and signals nothing; a readable one
    // without a payload resets them to an empty table.
    if (!Url::parse(url)) return;
    auto s = state();
    const auto payload = decodePayload(url);
    s->params = payload ? Value(*payload) : Value(Table::make());
    // Both copies are updated before the signal, so a listener that reads params gets the new
    // table.
    if (s->module) s->module->set("params", s->params);
    QKNotification::shared()->notify(Value(kOpenedSignal), payload ? Values{Value(*payload)} : Values{});
}

Value params() { return state()->params; }

Value makeModule() {
    auto s = state();
    auto module = Table::make({
        {"buildURL", Function::fromValue([](const Values& a) {
             return Value(buildURL(arg(a, 0).stringOr(arg(a, 0).toString()), arg(a, 1)));
         })},
        {"notifications", Value(Table::make({{kOpenedSignal, kOpenedSignal}}))},
    });
    module->set("init", Function::fromVoid([](const Values&) {
                    // A second call listens again: the listener is the same function, kept once.
                    kernel::runtime().addEventListener("system", state()->listener);
                }));
    module->set("systemEventListenerClosure", Function::fromVoid([](const Values& a) { systemEvent(arg(a, 0)); }));
    s->module = module;
    load();
    // Covers an open event handled after an earlier load() but before this table existed.
    if (!s->params.isNil()) module->set("params", s->params);
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKURLSchemeHandler
