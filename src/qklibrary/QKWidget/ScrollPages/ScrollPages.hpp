#pragma once

// Scroll pages: a long strip of pages (display objects) that exist only while they can be seen, built
// from light page builders the caller supplies. Three roles:
// - the container (`ScrollPages`): a display group made a game object, holding the content group and
//   tying a model and a controller together;
// - the model, which knows the builders, lays their pages out and builds or destroys pages by
//   visibility (`LineMosaic`, module "QKWidget.ScrollPages.Models.LineMosaic");
// - the controller, which turns touches into scrolling.
//
// The content group's coordinate along the scrollable axis is minus the scroll position: scrolling
// moves the content, never the pages.
//
// Ownership: the container owns its content group (a child), its model and its controller; the model
// and the controller hold the container weakly (back-pointers never own). A controller that is a game
// object becomes a game-object child of the container, so starting, pausing and stopping the container
// does the same to it. Nothing scrolls before the container is started (`gameObject_start`).
// Removing the container (`removeSelf`) stops it and its controller and lets go of the controller and
// the model: the two hold each other through the game-object link until then.

#include <functional>
#include <memory>
#include <string>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"

namespace qk {

class ScrollPages;
using ScrollPagesPtr = std::shared_ptr<ScrollPages>;
class LineMosaic;

class ScrollPages : public Group {
public:
    // What builds a model or a controller: (container, its configuration) answering the object.
    using Factory = std::function<Value(const ScrollPagesPtr&, const Value& config)>;

    struct Options {
        Factory model;
        Value modelConfig;
        Factory controller;
        Value controllerConfig;
        // Answers the content group; a new empty group without it.
        std::function<GroupPtr()> contentBuilder;
        // Notification names for the container's game-object features, as `addFeaturesTo` takes them.
        Value gameObjectNotifications;
    };

    // `new` (table): {Model, modelConfig, Controller, controllerConfig, contentBuilder,
    // gameObjectNotifications}; `Model` and `Controller` are modules (tables with `new`, called with
    // the container and their configuration). Raises "ScrollPages :: new :: `Model` must be a module
    // with new, got <value>" (also `Controller`) and for a `contentBuilder` that answers no group.
    static ScrollPagesPtr new_(const Value& table);
    static ScrollPagesPtr new_(Options options, const Value& config = {});

    std::string typeName() const override { return "ScrollPages"; }

    const Value& config() const { return config_; }
    const GroupPtr& content() const { return content_; }
    const Value& model() const { return model_; }
    const Value& controller() const { return controller_; }
    // The model when it is a line mosaic, else null.
    std::shared_ptr<LineMosaic> lineMosaic() const;

    // The content coordinate along an axis ("x" or "y").
    double contentCoord(const std::string& axis) const;
    void setContentCoord(const std::string& axis, double value);

    Value getProperty(std::string_view name) const override;

    inline static constexpr const char* kModuleName = "QKWidget.ScrollPages.ScrollPages";
    // Registers the module {new (table)} under libPath .. kModuleName unless the name has a definition.
    static void defineModule(const std::string& libPath);

private:
    ScrollPages() = default;
    void release();

    Value config_;
    GroupPtr content_;
    Value model_;
    Value controller_;
};

}  // namespace qk
