/*
 * Keeps one button with one touch area while the object that draws it is replaced at each change
 * of state. QKButton asks the lookup for a callback at each call, and the lookup reads the config
 * of the current state object or falls back to QKButton's defaults. The button features must be
 * added before the first state is set, because a state change reads the feature record for the
 * touch state and uses it to show the matching look.
 */
#include "qklibrary/QKWidget/Core/ButtonMultiState.hpp"

#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKUtil.hpp"
#include "qklibrary/QKWidget/Core/QKButton.hpp"

namespace qk {

ButtonMultiStatePtr ButtonMultiState::new_(const TablePtr& given) {
    const TablePtr config = given ? given : Table::make();
    auto button = std::make_shared<ButtonMultiState>();
    button->config_ = config;
    button->userData()->set("config", Value(config));
    // Needed before the first `setState`, which adds the state object to the button's lifecycle if
    // the button has one.
    QKGameObject::addFeaturesTo(Value(button), config->get("gameObjectCallbacks"),
                                config->get("gameObjectNotifications"));
    // Inserted before the touch area is made, so every later state object lands in this group,
    // below the area.
    button->contentGroup_ = std::make_shared<Group>();
    button->insert(button->contentGroup_);
    button->userData()->set("contentGroup", Value(button->contentGroup_));
    std::weak_ptr<ButtonMultiState> weak = std::static_pointer_cast<ButtonMultiState>(button->shared_from_this());
    button->userData()->set("setState", Value(Function::fromVoid([weak](const Values& a) {
                                if (auto b = weak.lock()) b->setState(arg(a, 1));
                            })));
    // The record's config carries only the size, since the callbacks come from the lookup.
    auto featureConfig = Table::make({{"width", config->get("width")}, {"height", config->get("height")}});
    // The record lives in the button's own fields: the lookup holds the button weakly.
    QKButton::addFeaturesTo(Value(button), featureConfig, [weak](std::string_view table, std::string_view name) {
        auto b = weak.lock();
        return b ? b->lookup(table, name) : Value();
    });
    button->setState(config->get("initialState"));
    return button;
}

// Gives a callable value or nil. If a state has only a `pressed` look and QKButton asks for
// `pressing`, the state has none, so the default `pressing` is taken; called with the state
// object, it finds and runs that object's `pressed` look.
Value ButtonMultiState::lookup(std::string_view table, std::string_view name) {
    const std::string t(table), n(name);
    const TablePtr stateConfig = current_ ? QKButton::configOf(Value(current_)) : nullptr;
    Value f = stateConfig ? stateConfig->get(t)[n] : Value();
    if (!f.isFunction()) f = QKButton::defaults()->get(t)[n];
    if (!f.isFunction()) return {};
    const Function target = f.asFunction();
    if (table != "graphics") return Value(target);
    // a look gets the current state object in place of the multi-state button
    std::weak_ptr<DisplayObject> state = current_;
    // The state object is held weakly, so a function kept beyond a state change does not keep the
    // old object alive; its first argument is then nil.
    return Value(Function([target, state](const Values& a) -> Values {
        Values args = a;
        if (args.empty()) args.resize(1);
        auto s = state.lock();
        args[0] = s ? Value(s) : Value();
        return target(args);
    }));
}

void ButtonMultiState::setState(const Value& key) {
    auto record = QKButton::of(Value(shared_from_this()));
    // Read before the swap, because it decides which look the new object shows at the end.
    const Value touchState = record ? record->getTouchState() : Value();
    auto self = std::static_pointer_cast<ButtonMultiState>(shared_from_this());
    if (current_) {
        // `current_` is emptied first, so a callback looked up during the teardown gets the
        // defaults and not the object being removed.
        auto old = current_;
        current_.reset();
        if (auto go = QKGameObject::of(Value(old))) {
            go->removeSelf();
            go->stop();
        }
        old->removeSelf();
    }
    // Recorded before the builder runs, so a builder that reads `currentState` sees the new key. A
    // missing builder throws only after the old object is gone.
    currentState_ = key;
    userData()->set("currentState", key);
    const Value builder = config_->get("stateBuilders")[key];
    if (!builder.isFunction())
        throw Error("ERROR : QKWidget.ButtonMultiState : no state builder for state " + QKUtil::injectiveToString(key));
    const Values built = builder.asFunction()({Value(self)});
    auto object = built.empty() ? nullptr : built[0].as<DisplayObject>();
    if (!object)
        throw Error("ERROR : QKWidget.ButtonMultiState : state " + QKUtil::injectiveToString(key) +
                    " built no display object");
    if (!object->userData()->get("qkbutton").isNil())
        throw Error(
            "ERROR : QKWidget.ButtonMultiState : button state " + QKUtil::injectiveToString(key) +
            " has a qkbutton field. Did you call i.e. ButtonSkeleton.new() instead of ButtonBaseSkeleton.new() ?");
    // This plain table lets `configOf` find the state object's config, which the default looks
    // depend on, without making the object a button of its own.
    object->userData()->set("qkbutton", Value(Table::make({{"config", object->userData()->get("config")}})));
    current_ = object;
    userData()->set("current", Value(object));
    object->setWeakField("buttonMultiState", Value(self));
    contentGroup_->insert(object);
    if (auto go = QKGameObject::of(Value(object))) {
        if (auto mine = QKGameObject::of(Value(self))) mine->insert(Value(object));
        go->start();
    }
    // Only a touch state of true shows `pressed`: a finger held outside (false) and no touch (nil)
    // both show `released`. The event is nil because no touch caused this call.
    if (record) record->call("graphics", touchState == Value(true) ? "pressed" : "released", Value(self), Value());
}

namespace ButtonMultiStateModule {

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(ButtonMultiState::new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + ButtonMultiState::kModuleName,
                                   [](const std::string&) { return makeModule(); });
}

}  // namespace ButtonMultiStateModule
}  // namespace qk
