/*
 * Applies a fill colour or blend mode across a display tree, and offers both to scripts as a
 * module. Colouring recurses through plain groups and stops at each object that takes a colour
 * itself, while blending goes just one level down. The module's functions check and unpack their
 * loose arguments first, then call the typed functions, which quietly ignore a null object.
 */
#include "qklibrary/QKGraphicsUtils.hpp"

#include "qklibrary/QKRequire.hpp"

namespace qk::QKGraphicsUtils {

namespace {

bool isText(const DisplayObject& object) { return object.getProperty("text").isString(); }

// The colour test must come before the group test: a composite can be a group too, and has to
// colour its own parts instead of being walked into. The text test comes before both, so it also
// holds for the object first passed in.
void fill(const DisplayObjectPtr& object, const Color& color, bool skipTexts) {
    if (!object || (skipTexts && isText(*object))) return;
    if (object->takesFillColor()) {
        object->setFillColor(color);
        return;
    }
    if (auto group = std::dynamic_pointer_cast<Group>(object)) {
        // The children as they are now: colouring changes no tree, but a snapshot costs little.
        const std::vector<DisplayObjectPtr> children = group->children();
        for (const auto& child : children) fill(child, color, skipTexts);
    }
}

// Turns a wrong or missing first argument into an error, where the typed functions would silently
// do nothing with null.
DisplayObjectPtr objectArg(const Values& a) {
    auto object = arg(a, 0).as<DisplayObject>();
    if (!object) throw Error("QKGraphicsUtils: a display object expected, got " + arg(a, 0).toString());
    return object;
}

}  // namespace

void setGroupFillColor(const DisplayObjectPtr& object, const Color& color) { fill(object, color, false); }

void setGroupFillColorNoText(const DisplayObjectPtr& object, const Color& color) { fill(object, color, true); }

void setGroupBlendMode(const DisplayObjectPtr& object, const std::string& mode) {
    if (!object) return;
    auto group = std::dynamic_pointer_cast<Group>(object);
    // A composite that takes a fill colour gets the mode as a whole, like a single object.
    if (!group || object->takesFillColor()) {
        object->setProperty("blendMode", Value(mode));
        return;
    }
    const std::vector<DisplayObjectPtr> children = group->children();
    for (const auto& child : children) {
        const Value own = child->userData()->get("setBlendMode");
        if (own.isFunction()) {
            // The child is passed as the first argument, as in a method call.
            own.asFunction().call(child, mode);
        } else {
            child->setProperty("blendMode", Value(mode));
        }
    }
}

// Reading stops at the first nil, so (0.5, nil, 1) counts as one component and gives an opaque
// gray of 0.5. The module passes `first` as 1 because argument 0 is the object. Components are not
// checked against the range 0 to 1.
Color colorFromArguments(const Values& args, std::size_t first) {
    std::vector<double> c;
    for (std::size_t i = first; i < args.size() && !args[i].isNil(); ++i) {
        if (!args[i].isNumber())
            throw Error("QKGraphicsUtils: colour components must be numbers, got " + args[i].toString());
        c.push_back(args[i].asNumber());
    }
    switch (c.size()) {
        case 1: return Color{c[0], c[0], c[0], 1};
        case 2: return Color{c[0], c[0], c[0], c[1]};
        case 3: return Color{c[0], c[1], c[2], 1};
        case 4: return Color{c[0], c[1], c[2], c[3]};
        // Also reached with no components at all, as when just the object is passed.
        default: throw Error("QKGraphicsUtils: a colour takes 1 to 4 components, got " + std::to_string(c.size()));
    }
}

Value makeModule() {
    return Value(Table::make({{"setGroupFillColor", Function::fromVoid([](const Values& a) {
                                   setGroupFillColor(objectArg(a), colorFromArguments(a, 1));
                               })},
                              {"setGroupFillColorNoText", Function::fromVoid([](const Values& a) {
                                   setGroupFillColorNoText(objectArg(a), colorFromArguments(a, 1));
                               })},
                              {"setGroupBlendMode", Function::fromVoid([](const Values& a) {
                                   if (!arg(a, 1).isString())
                                       throw Error("QKGraphicsUtils: setGroupBlendMode - a mode name expected");
                                   setGroupBlendMode(objectArg(a), arg(a, 1).asString());
                               })}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKGraphicsUtils
