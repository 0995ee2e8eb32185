/*
 * Builds the container and takes it apart again. The table form checks the caller's fields and
 * turns them into typed options; the options form then makes the group a game object, inserts the
 * content group, and runs the model factory before the controller factory. The accessors expose
 * those parts to native code and, through named properties, to dynamic code. A finalize event
 * leads to the release step, which undoes the link between container and controller.
 */
#include "qklibrary/QKWidget/ScrollPages/ScrollPages.hpp"

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKWidget/ScrollPages/Models/LineMosaic.hpp"

namespace qk {

namespace {

// A module's `new`, called as new (container, config).
ScrollPages::Factory factoryOf(const Value& module, const char* field) {
    // A value that is no table leaves `make` nil, so it fails the same check as a table without a
    // function under `new`.
    const Value make = module.isTable() ? module.asTable()->get("new") : Value();
    if (!make.isFunction())
        throw Error(std::string("ScrollPages :: new :: `") + field + "` must be a module with new, got " +
                    module.toString());
    return [fn = make.asFunction()](const ScrollPagesPtr& container, const Value& config) {
        return arg(fn.call(Value(std::static_pointer_cast<Group>(container)), config), 0);
    };
}

}  // namespace

ScrollPagesPtr ScrollPages::new_(const Value& table) {
    const OptionReader read("ScrollPages", table);
    Options options;
    options.model = factoryOf(read.get("Model"), "Model");
    options.modelConfig = read.get("modelConfig");
    options.controller = factoryOf(read.get("Controller"), "Controller");
    options.controllerConfig = read.get("controllerConfig");
    const Value contentBuilder = read.get("contentBuilder");
    if (contentBuilder.isFunction()) {
        // The answer is checked when the builder runs, so a wrong one raises while the container
        // is being constructed, not while the table is read.
        options.contentBuilder = [fn = contentBuilder.asFunction()]() {
            const Value made = arg(fn.call(), 0);
            auto group = made.isObject() ? std::dynamic_pointer_cast<Group>(made.asObject()) : nullptr;
            if (!group)
                throw Error("ScrollPages :: new :: `contentBuilder` must answer a display group, got " +
                            made.toString());
            return group;
        };
    }
    options.gameObjectNotifications = read.get("gameObjectNotifications");
    // The whole table travels along as the configuration, so the `config` property answers what
    // the caller passed in.
    return new_(std::move(options), table);
}

ScrollPagesPtr ScrollPages::new_(Options options, const Value& config) {
    ScrollPagesPtr pages(new ScrollPages());
    pages->config_ = config;
    const Value self(std::static_pointer_cast<Group>(pages));
    QKGameObject::addFeaturesTo(self, Value(), options.gameObjectNotifications);
    pages->content_ = options.contentBuilder ? options.contentBuilder() : std::make_shared<Group>();
    pages->insert(pages->content_);
    // Order matters: both factories receive a container that already holds its content, and the
    // controller's can also read the model from it. An empty factory leaves its field nil.
    if (options.model) pages->model_ = options.model(pages, options.modelConfig);
    if (options.controller) pages->controller_ = options.controller(pages, options.controllerConfig);
    if (QKGameObject::isGameObject(pages->controller_)) QKGameObject::of(self)->insert(pages->controller_);
    // A game-object child holds its parent, so the controller and the container hold each other.
    // Removal is the container's end: it stops (the controller leaves its frame and touch events)
    // and lets go of its controller and model.
    const std::weak_ptr<ScrollPages> weak = pages;
    // The listener is registered on the container itself, so a strong pointer captured here would
    // keep the container alive through its own listener.
    pages->addEventListener("finalize", Function([weak](const Values&) -> Values {
                                if (auto self = weak.lock()) self->release();
                                return {};
                            }));
    return pages;
}

void ScrollPages::release() {
    if (auto go = QKGameObject::of(Value(std::static_pointer_cast<Group>(shared_from_this())))) go->stop();
    // The local copy keeps the controller reachable for the calls below while the fields are
    // already nil, so code that runs during its stop or removal finds neither controller nor model
    // on the container.
    const Value controller = controller_;
    controller_ = Value();
    model_ = Value();
    if (auto go = QKGameObject::of(controller)) {
        go->stop();
        go->removeSelf();
    }
}

std::shared_ptr<LineMosaic> ScrollPages::lineMosaic() const {
    return model_.isObject() ? std::dynamic_pointer_cast<LineMosaic>(model_.asObject()) : nullptr;
}

double ScrollPages::contentCoord(const std::string& axis) const {
    if (!content_) return 0;
    // Any axis other than "x" is taken as y, here and in the setter.
    return axis == "x" ? content_->x() : content_->y();
}

void ScrollPages::setContentCoord(const std::string& axis, double value) {
    if (!content_) return;
    if (axis == "x") content_->setX(value);
    else content_->setY(value);
}

Value ScrollPages::getProperty(std::string_view name) const {
    // The container's own names are tested first, so they win over a group property of the same
    // name.
    if (name == "content") return Value(std::static_pointer_cast<DisplayObject>(content_));
    if (name == "model") return model_;
    if (name == "controller") return controller_;
    if (name == "config") return config_;
    return Group::getProperty(name);
}

void ScrollPages::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                       if (!arg(a, 0).isTable()) throw badArgumentType(1, "new", "table", arg(a, 0));
                                       return Value(std::static_pointer_cast<Group>(new_(arg(a, 0))));
                                   })}}));
    });
}

}  // namespace qk
