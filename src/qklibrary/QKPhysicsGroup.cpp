/*
 * Moves the children of a display group when its x or y is written, and keeps the written position
 * as numbers of its own. Access by property name goes through the same setters as direct calls, so
 * both share virtualX_ and virtualY_; other names fall through to Group.
 */
#include "qklibrary/QKPhysicsGroup.hpp"

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Stage.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk {

std::shared_ptr<QKPhysicsGroup> QKPhysicsGroup::newGroup() {
    auto group = std::make_shared<QKPhysicsGroup>();
    // With no current stage the group is still returned, just not inserted anywhere.
    if (Stage* stage = Stage::current()) stage->insert(group);
    return group;
}

void QKPhysicsGroup::setVirtualX(double x) {
    // Going from virtual 10 to 25 gives dx 15, so a child at 40 goes to 55.
    const double dx = x - virtualX_;
    // A snapshot: a child's move may not change the list, but nothing here relies on that.
    const auto children = this->children();
    for (const auto& child : children) child->setX(child->x() + dx);
    virtualX_ = x;
}

void QKPhysicsGroup::setVirtualY(double y) {
    const double dy = y - virtualY_;
    const auto children = this->children();
    for (const auto& child : children) child->setY(child->y() + dy);
    virtualY_ = y;
}

Value QKPhysicsGroup::getProperty(std::string_view name) const {
    if (name == "x") return virtualX_;
    if (name == "y") return virtualY_;
    return Group::getProperty(name);
}

bool QKPhysicsGroup::setProperty(std::string_view name, const Value& value) {
    if (name == "x" || name == "y") {
        const double v = OptionReader("QKPhysicsGroup", Value()).numberOf(value, name == "x" ? "x" : "y");
        name == "x" ? setVirtualX(v) : setVirtualY(v);
        return true;
    }
    return Group::setProperty(name, value);
}

void QKPhysicsGroup::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(Table::make({{"newGroup", Function::fromValue([](const Values&) { return Value(newGroup()); })}}));
    });
}

}  // namespace qk
