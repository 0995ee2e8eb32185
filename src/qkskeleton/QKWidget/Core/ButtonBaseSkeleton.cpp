/*
 * Builds a button whose look is played by a skeleton, and registers that builder as a module. The
 * looks stored in the config's `graphics` are functions that take the button group, find the
 * skeleton in its user data and set an animation on it. Starting a transition animation then makes
 * the skeleton's own state queue the resting one, so a caller triggers one look and the rest
 * follows. The config and the group's user data are the shared state: callbacks look things up
 * there when they run instead of capturing them.
 */
#include "qkskeleton/QKWidget/Core/ButtonBaseSkeleton.hpp"

#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTable.hpp"
#include "qkskeleton/QKSkeleton.hpp"

namespace qk::ButtonBaseSkeleton {

namespace {

// Only the two transitions queue anything. When "pressed" or "released" starts in turn, neither
// name matches, so the chain ends there.
Function queueAfter() {
    // onStart (skeleton, track entry, track index): the animation that follows a transition
    return Function::fromVoid([](const Values& a) {
        auto skeleton = arg(a, 0).as<QKSkeleton>();
        auto entry = arg(a, 1).as<TrackEntryObject>();
        if (!skeleton || !entry || !entry->entry || !entry->entry->animation) return;
        const std::string& name = entry->entry->animation->name;
        if (name == "pressing") skeleton->addAnimationByName("pressed", true);
        else if (name == "releasing") skeleton->addAnimationByName("released", true);
    });
}

// Reaches the button from the skeleton as the parent of its display group, so it does nothing
// until that group has been inserted into one. The look is read at call time, which lets a
// caller's own "released" run instead of the default.
Function showReleased() {
    return Function::fromVoid([](const Values& a) {
        auto skeleton = arg(a, 0).as<QKSkeleton>();
        Group* holder = skeleton && skeleton->group ? skeleton->group->parent() : nullptr;
        if (!holder) return;
        const Value button(std::static_pointer_cast<DisplayObject>(holder->shared_from_this()));
        const Value released = holder->userData()->get("config")["graphics"]["released"];
        if (released.isFunction()) released.asFunction()({button});
    });
}

// The closure keeps the pointer `name`, not a copy, so pass string literals. Once the finalize
// listener has cleared "skeleton", a look called late finds none and does nothing.
Function setAnimation(const char* name, bool loop) {
    return Function::fromVoid([name, loop](const Values& a) {
        auto group = arg(a, 0).as<DisplayObject>();
        auto skeleton = group ? group->userData()->get("skeleton").as<QKSkeleton>() : nullptr;
        if (skeleton) skeleton->setAnimationByName(name, loop);
    });
}

}  // namespace

TablePtr defaultSkeletonConfig() {
    auto general = Table::make({{"animations", Value(Table::list({"pressing", "pressed", "releasing", "released"}))},
                                {"onStart", Value(queueAfter())}});
    return Table::make(
        {{"animationStates",
          Value(Table::make({{"general", Value(general)}, {"zIndex", Value(Table::list({"general"}))}}))},
         {"mixes", Value(Table::make())},
         {"gameObject",
          Value(Table::make({{"callbacks", Value(Table::make({{"onStart", Value(showReleased())}}))}}))}});
}

GroupPtr new_(const TablePtr& given) {
    const TablePtr config = given ? given : Table::make();
    Value options = config->get("skeleton");
    if (!options.isTable()) {
        options = Value(Table::make());
        config->set("skeleton", options);
    }
    // Must come before the skeleton is built: it copies `animationStates` at creation, so defaults
    // filled in later would not reach its states.
    QKTable::insertDefaultKeys(options.asTable(), defaultSkeletonConfig());
    QKSkeletonPtr skeleton = QKSkeleton::new_(options.asTable());
    // The skeleton holds its display group, so the button is a group around it that owns the
    // skeleton: holding the skeleton on its own group would keep both alive for ever.
    auto group = std::make_shared<Group>();
    group->insert(skeleton->group);
    group->userData()->set("config", Value(config));
    group->userData()->set("skeleton", Value(skeleton));
    // A lifecycle child holds its parent, so the button and its skeleton keep each other: removing
    // the button lets the skeleton go, and its own parent.
    group->addEventListener("finalize", Function::fromVoid([weak = std::weak_ptr<Group>(group)](const Values&) {
                                // The group stores this listener, so a strong capture would make
                                // the group own itself.
                                auto g = weak.lock();
                                if (!g) return;
                                const Value held = g->userData()->get("skeleton");
                                // `held` keeps the skeleton alive through its removal, until the
                                // user data entry is cleared.
                                if (auto go = QKGameObject::of(held)) go->removeSelf();
                                g->userData()->set("skeleton", Value());
                                // and the button its own lifecycle parent (a skeleton it is attached to)
                                if (auto mine = QKGameObject::of(Value(g))) mine->removeSelf();
                            }));
    QKGameObject::addFeaturesTo(Value(group), config->get("gameObjectCallbacks"),
                                config->get("gameObjectNotifications"));
    // Needs the features added just above, since the group's game object is dereferenced
    // unchecked.
    QKGameObject::of(Value(group))->insert(Value(skeleton));

    // A header width of 400 gives 0.25 x 400 = 100. Only nil is filled, so a caller's 0 stays.
    if (config->get("width").isNil()) config->set("width", QKSkeleton::kScale * skeleton->data().width);
    if (config->get("height").isNil()) config->set("height", QKSkeleton::kScale * skeleton->data().height);

    Value graphics = config->get("graphics");
    if (!graphics.isTable()) {
        graphics = Value(Table::make());
        config->set("graphics", graphics);
    }
    const TablePtr looks = graphics.asTable();
    const auto fill = [&](const char* look, const char* animation, bool loop) {
        // A look set to false is not nil and stays; `showReleased` then skips it, as it is no
        // function.
        if (looks->get(look).isNil()) looks->set(look, Value(setAnimation(animation, loop)));
    };
    fill("pressing", "pressing", false);
    fill("pressed", "pressed", !config->get("dontLoopPressed").truthy());
    fill("releasing", "releasing", false);
    fill("released", "released", !config->get("dontLoopReleased").truthy());
    return group;
}

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    // One table made with the module; `new_` builds its own defaults, so changing this one does
    // not affect buttons.
    module->set("defaultSkeletonConfig", Value(defaultSkeletonConfig()));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    // The path is joined as it is, so `libPath` must bring its own separator: "qklibrary." gives
    // "qklibrary.QKWidget.Core.ButtonBaseSkeleton".
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::ButtonBaseSkeleton
