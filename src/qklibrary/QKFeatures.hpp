#pragma once

// The feature registry: the components that feature functions (`addFeaturesTo`,
// `addTimerControlsToTable`, `addStateMachine`, the tween slots) attach to an object, found on it
// again by type. "Is a game object" means "has the game-object component".
//
// Where the components live decides how long they live, and they must die with their object:
// - a table keeps them in itself, under a private key no program text can name;
// - a display object keeps them in its dynamic fields (`userData`), the same way;
// - an object that derives from FeatureHost keeps them in itself;
// - any other object has them in a registry keyed by its identity and held weakly; entries of
//   objects that are gone are dropped as the registry is used.
// A component never holds its object strongly (it holds a WeakRef), so nothing keeps an object alive
// through its own features.

#include <memory>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/OptionReader.hpp"
#include "platform/Value.hpp"

namespace qk {

// The components of one object, by type.
class Features : public Object {
public:
    std::string typeName() const override { return "Features"; }

    template <class T>
    std::shared_ptr<T> get() const {
        return std::static_pointer_cast<T>(get(std::type_index(typeid(T))));
    }
    template <class T>
    void set(std::shared_ptr<T> component) {
        set(std::type_index(typeid(T)), std::move(component));
    }

    std::shared_ptr<void> get(std::type_index type) const;
    void set(std::type_index type, std::shared_ptr<void> component);

private:
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> components_;
};

// An object type of the program that carries its own features.
class FeatureHost {
public:
    virtual ~FeatureHost() = default;
    Features& features() { return features_; }

private:
    Features features_;
};

// The features of a table or an object; null for other values, or when it has none and `create` is
// false.
Features* featuresOf(const Value& object, bool create);

template <class T>
std::shared_ptr<T> findFeature(const Value& object) {
    Features* features = featuresOf(object, false);
    return features ? features->get<T>() : nullptr;
}

template <class T>
void attachFeature(const Value& object, std::shared_ptr<T> component) {
    Features* features = featuresOf(object, true);
    if (!features) throw Error("attachFeature: features attach only to tables and objects");
    features->set<T>(std::move(component));
}

// A value held without owning it: tables, functions and objects weakly, other values as they are.
class WeakRef {
public:
    WeakRef() = default;
    explicit WeakRef(const Value& value);

    // The value, or nil once it is gone.
    Value lock() const;
    // A table, function or object that is gone (a nil or plain value never is).
    bool expired() const;
    bool empty() const { return kind_ == Kind::Empty; }
    // Identity of the value when it was taken (tables, functions and objects), else null.
    const void* identity() const { return identity_; }

private:
    enum class Kind { Empty, Plain, Weak };
    Kind kind_ = Kind::Empty;
    Value plain_;
    TablePtr holder_;  // a weak-valued table of one entry, for functions (no weak form of their own)
    std::weak_ptr<Table> table_;
    std::weak_ptr<Object> object_;
    const void* identity_ = nullptr;
};

// A field of an object read by name at call time: a table's field, a display object's property or
// dynamic field; nil for anything else.
Value fieldOf(const Value& object, std::string_view name);

// The arguments of a module function that may be called on the module (module first) or as a plain
// function: the arguments without the module when it comes first.
Values withoutModule(const std::weak_ptr<Table>& module, const Values& args);

// The module table {new} of a class whose `new_(config)` makes an object with a `dynamicTable()`:
// `new` (config), called on the module or plainly, answers that table; a config other than nil or a
// table raises "bad argument #1 to 'new' (table expected, got ...)".
template <class T>
TablePtr moduleWithNew() {
    TablePtr m = Table::make();
    std::weak_ptr<Table> self = m;
    m->set("new", Function([self](const Values& args) -> Values {
               const Value config = arg(withoutModule(self, args), 0);
               if (!config.isNil() && !config.isTable()) throw badArgumentType(1, "new", "table", config);
               return {Value(T::new_(config.isTable() ? config.asTable() : nullptr)->dynamicTable())};
           }));
    return m;
}

}  // namespace qk
