/*
 * Serves configuration values from a tag-manager plug-in when one is installed. The constructor
 * finds the plug-in, initGTM starts it with the id chosen for the current store, and the getters
 * then query it by operation name. Without the plug-in the getters answer nil and pushed values go
 * nowhere. Decoded tables are shared through a weak cache.
 */
#include "qklibrary/QKGTM.hpp"

#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/plugins/Plugins.hpp"
#include "platform/system/Loop.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/QKConfigSelectorByStore.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKKernel.hpp"

namespace qk {

// The cache holds its values weakly: a decoded table stays in it only while someone else uses it,
// so the cache does not keep tables alive.
QKGTM::QKGTM(TablePtr config) : config_(std::move(config)), tableCache_(Table::makeWeak(Table::Weakness::Values)) {
    if (Plugins* plugins = Plugins::current(); plugins && plugins->has(kNativeModuleName))
        plugin_ = plugins->find(kNativeModuleName);
    if (plugin_.isNil()) logInfo("Vantor Enterprise: QKNTagsManager missing.");
}

Value QKGTM::callPlugin(const char* operation, const Values& args) {
    // A nil plug-in has no fields, so every call through here then answers nil without a separate
    // check.
    Value op = fieldOf(plugin_, operation);
    if (!op.isFunction()) return {};
    Values answer = op.asFunction()(args);
    return answer.empty() ? Value() : answer[0];
}

void QKGTM::initGTM() {
    if (plugin_.isNil()) return;
    Value mapping = QKConfigSelectorByStore::defaultMappings()->get("gtm");
    // The "gtm" mapping, when it is a table, guides the choice of the id from the config by store.
    Value id = config_ ? QKConfigSelectorByStore::indexTable(config_, mapping.isTable() ? mapping.asTable() : nullptr)
                       : Value();
    if (!id.isNil()) {
        hasData_ = callPlugin("init", {id}).truthy();
        return;
    }
    Value fileList = config_ ? config_->get("fileList") : Value();
    // A missing id is reported only when the config lists files; with no config or an empty list
    // it passes silently. Either way hasData_ is left as it was.
    if (fileList.isTable() && !fileList.asTable()->empty()) {
        auto store = QKConfigSelectorByStore::getCurrentStore();
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("Missing GTM id for store '%s'.", store ? Value(*store) : Value()));
    }
}

void QKGTM::fetch(FetchCallback callback) {
    // Nothing is requested from the plug-in here: the answer is always true and comes from the
    // loop, after fetch has returned.
    kernel::loop().performWithDelay(0, Function::fromVoid([callback](const Values&) {
                                        if (callback) callback(true);
                                    }));
}

Value QKGTM::apply() { return Value(Table::make()); }

Value QKGTM::getString(const std::string& key) {
    Value text = callPlugin("getString", {Value(key)});
    // An empty text is turned into nil, so callers see such a key as having no value.
    if (text.isString() && text.asString().empty()) return {};
    return text;
}

Value QKGTM::getBoolean(const std::string& key) { return callPlugin("getBoolean", {Value(key)}); }

Value QKGTM::getNumber(const std::string& key) { return callPlugin("getNumber", {Value(key)}); }

Value QKGTM::getTable(const std::string& key) {
    // While an earlier result is still in use, callers get that same table, so a change one of
    // them makes is seen by the others.
    Value cached = tableCache_->get(Value(key));
    if (!cached.isNil()) return cached;
    Value text = callPlugin("getTable", {Value(key)});
    if (!text.isString()) return {};
    auto decoded = json::decode(text.asString());
    if (!decoded || !decoded->isTable()) return {};
    // Only a successful decode is stored; after a failure the next call asks the plug-in again.
    tableCache_->set(Value(key), *decoded);
    return *decoded;
}

void QKGTM::pushValue(const std::string& key, const Value& value) {
    // The type is checked first, so a flag or table raises even without a plug-in. Nil passes the
    // check but is not sent.
    if (!value.isNil() && !value.isString() && !value.isNumber())
        throw Error("Trying to push an invalid value type to GTM");
    if (value.isNil()) return;
    callPlugin("pushValue", {Value(key), value});
}

}  // namespace qk
