/*
 * Chooses between pushing the rating content onto a content stack and showing a native alert,
 * depending on `QKRate::canRate`. The dialogue's own stack and its module table live in a per-loop
 * state, so repeated calls share them. The stack is made only when a call needs it and brings none
 * of its own. The module table mirrors that stack in a field, which is kept up to date from both
 * sides.
 */
#include "qklibrary/QKRateDialogue.hpp"

#include "platform/Engine.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKRateDialogue {

namespace {

struct State {
    explicit State(Loop&) {}
    Value contentStack;
    TablePtr module;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

Value callMethod(const Value& object, const char* name, Values args) {
    return QKContentStackModule::callOperation(object, name, std::move(args), "QKRateDialogue");
}

Value makeStartedStack() { return QKContentStackModule::newStartedStack("QKRateDialogue"); }

// The stack and the module table can come into being in either order. If the table exists first,
// the new stack is written into it here; if the stack is first, `makeModule` copies it in.
Value ownStack() {
    auto s = state();
    if (s->contentStack.isNil()) {
        s->contentStack = makeStartedStack();
        if (s->module) s->module->set("contentStack", s->contentStack);
    }
    return s->contentStack;
}

std::string localised(const Value& key) {
    const Value text = QKI18n::t(key);
    // When the lookup gives no text, the key itself is shown, so plain wording can be passed in
    // place of a key.
    return text.isString() ? text.asString() : key.toString();
}

void showErrorAlert(const Value& errorAlert) {
    // The default "Close" also goes through `localised`, so it can be translated like a given key.
    const Value button = errorAlert["button"].isNil() ? Value("Close") : errorAlert["button"];
    Engine::current().native().alerts().show(localised(errorAlert["title"]), localised(errorAlert["message"]),
                                             {localised(button)}, nullptr);
}

}  // namespace

bool new_(const Value& params) {
    // Asked once and kept, so the answer returned matches the branch that was taken.
    const bool canRate = QKRate::canRate();
    if (canRate) {
        const Value given = params["contentStack"];
        const Value stack = given.isNil() ? ownStack() : given;
        auto contentParams = Table::make({{"rateAlert", params["rateAlert"]}, {"stylesheet", params["stylesheet"]}});
        callMethod(stack, "pushContentAndStart",
                   {Value(QKGlobals::libPath() + kRatingContentModule), Value(contentParams)});
    } else if (params["errorAlert"].isTable()) {
        showErrorAlert(params["errorAlert"]);
    }
    return canRate;
}

Value contentStack() { return state()->contentStack; }

Value makeModule() {
    auto s = state();
    // One table per loop: a second table would miss the stack that `ownStack` writes later.
    if (!s->module) {
        s->module = Table::make();
        s->module->set("new", Value(Function([](const Values& a) { return Values{Value(new_(arg(a, 0)))}; })));
        s->module->set("contentStack", s->contentStack);
    }
    return Value(s->module);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKRateDialogue
