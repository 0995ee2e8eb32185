#include "qklibrary/QKPopUp.hpp"

#include "platform/Log.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKPopUp {

namespace {

struct PopUpState {
    explicit PopUpState(Loop&) {}
    DisplayObjectPtr popup;
    std::shared_ptr<Rect> blocker;
    Function swallow;
    GroupPtr layer;
};

std::shared_ptr<PopUpState> state() { return kernel::perLoop<PopUpState>(kernel::loop()); }

}  // namespace

void openPopUp(const std::string& modulePath, const Value& params) {
    auto s = state();
    // A second layer over the first would leave the first one swallowing touches with nothing left
    // to close it: the popup open so far goes first.
    if (s->layer) closePopUp();
    const Value module = QKRequire::globalRequire(modulePath);
    s->layer = std::make_shared<Group>();
    if (Stage* stage = Stage::current()) stage->insert(s->layer);
    const QKGlobals::ScreenMetrics screen = QKGlobals::screenMetrics();
    s->blocker = std::make_shared<Rect>(screen.screenWidth, screen.screenHeight);
    s->blocker->setPosition(screen.centerX, screen.centerY);
    s->blocker->setFillColor(1, 1, 1, 0.5);
    s->swallow = Function([](const Values&) { return Values{Value(true)}; });
    s->blocker->addEventListener("touch", s->swallow);
    s->layer->insert(s->blocker);

    const Value make = module["new"];
    const Value answer = make.isFunction() ? arg(make.asFunction()({params}), 0) : Value();
    if (auto popup = answer.as<DisplayObject>()) {
        s->popup = popup;
        s->layer->insert(popup);
        return;
    }
    logInfo("Module " + modulePath + " must return a table object");
    closePopUp();
}

void closePopUp(const Function& callback) {
    auto s = state();
    if (s->popup) {
        const DisplayObjectPtr popup = std::move(s->popup);
        s->popup = nullptr;
        const Value clean = popup->getProperty("clean");
        if (clean.isFunction()) clean.asFunction()({Value(popup)});
        popup->removeSelf();
    }
    if (s->blocker) {
        s->blocker->removeEventListener("touch", s->swallow);
        s->blocker->removeSelf();
        s->blocker = nullptr;
    }
    if (s->layer) {
        s->layer->removeSelf();
        s->layer = nullptr;
    }
    if (callback) callback({});
}

DisplayObjectPtr currentPopUp() { return state()->popup; }
GroupPtr layer() { return state()->layer; }

Value makeModule() {
    auto module = Table::make();
    module->set("openPopUp", Function::fromVoid([](const Values& a) {
                    if (!arg(a, 0).isString()) throw Error("QKPopUp: openPopUp - a module path expected");
                    openPopUp(arg(a, 0).asString(), arg(a, 1));
                }));
    module->set("closePopUp", Function::fromVoid([](const Values& a) {
                    closePopUp(arg(a, 0).isFunction() ? arg(a, 0).asFunction() : Function());
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKPopUp
