/*
 * Compares the build's version code with a minimum from remote configuration and can put up the
 * content that blocks an old build. The two halves are not joined here: validateAppVersion only
 * answers, and its caller has to call showBlockedVersionPopup when the answer is false. Trouble
 * with remote values falls back to letting the player through, while missing build settings or a
 * missing stack module raise.
 */
#include "qklibrary/QKVersionChecker.hpp"

#include "platform/Coroutine.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk::QKVersionChecker {

namespace {

// A protected read: what cannot be read (no remote value and no default of the type) is nothing.
template <class Read>
Value readProtected(Read read) {
    try {
        return read();
    } catch (const CoroutineUnwind&) {
        // Caught ahead of the general handler and passed on, because a coroutine that is being
        // unwound must not be stopped by a read that merely wants a default.
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

Value callMethod(const Value& object, const char* name, const std::string& what, Values args) {
    Value method = fieldOf(object, name);
    if (!method.isFunction()) throw Error("QKVersionChecker: " + what + " has no method '" + name + "'");
    // The object goes in front as the method's own self argument, so pushContentAndStart receives
    // the stack, then the module name, then the params.
    args.insert(args.begin(), object);
    Values answer = method.asFunction()(args);
    return answer.empty() ? Value() : answer[0];
}

void startGameObject(const Value& object, const std::string& what, const Values& args) {
    // An object backed by a native game object is started directly; any other must bring a
    // gameObject_start method of its own, or callMethod raises.
    if (auto gameObject = QKGameObject::of(object)) {
        gameObject->start(args);
        return;
    }
    callMethod(object, "gameObject_start", what, args);
}

}  // namespace

double getMinimumVersionCode() {
    Value minimum = readProtected([] { return QKTagsManager::getNumber(kMinimumVersionCodeKey); });
    // With 0 as the fallback, every build whose code is 0 or more passes validateAppVersion.
    return minimum.isNumber() ? minimum.asNumber() : 0;
}

bool validateAppVersion() {
    auto settings = QKBuildSettingsInfo::get();
    auto versionCode = settings ? settings->versionCodeNumber() : std::nullopt;
    if (!versionCode)
        throw Error("QKVersionChecker: validateAppVersion - the build settings have no numeric versionCode");
    // The minimum itself is allowed: with a minimum of 120, build 120 passes and build 119 does
    // not.
    return getMinimumVersionCode() <= *versionCode;
}

Value showBlockedVersionPopup(const Value& callback) {
    const std::string libPath = QKGlobals::libPath();
    const Value stackModule = QKRequire::globalRequire(libPath + kContentStackModule);
    Value makeStack = fieldOf(stackModule, "new");
    if (!makeStack.isFunction())
        throw Error("QKVersionChecker: the content stack module '" + libPath + kContentStackModule + "' is missing");
    Values made = makeStack.asFunction()({});
    const Value stack = made.empty() ? Value() : made[0];
    startGameObject(stack, "the blocked version's content stack", {});

    // An unreadable flag comes back as nil, which is not truthy, so canClose becomes true and the
    // popup can be dismissed.
    const Value doesntClose = readProtected([] { return QKTagsManager::getBoolean(kDoesntCloseKey); });
    auto params = Table::make({{"callback", callback}, {"finishStack", true}, {"canClose", !doesntClose.truthy()}});
    callMethod(stack, "pushContentAndStart", "the blocked version's content stack",
               {Value(libPath + kBlockedVersionContentModule), Value(params)});
    return stack;
}

Value makeModule() {
    auto m = Table::make();
    m->set("getMinimumVersionCode",
           Value(Function([](const Values&) { return Values{Value(getMinimumVersionCode())}; })));
    m->set("validateAppVersion", Value(Function([](const Values&) { return Values{Value(validateAppVersion())}; })));
    m->set("showBlockedVersionPopup",
           Value(Function([](const Values& a) { return Values{showBlockedVersionPopup(arg(a, 0))}; })));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        // Loads the tags before the table is handed out, as both remote reads go through them.
        QKTagsManager::load();
        return makeModule();
    });
}

}  // namespace qk::QKVersionChecker
