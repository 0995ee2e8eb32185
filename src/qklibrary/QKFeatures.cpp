/*
 * Finds the component list that belongs to a value and holds values without owning them.
 * featuresOf picks the storage from the value's kind, and the two helpers below it fetch or create
 * a Features there, which then looks components up by type. Plain objects share one static
 * registry, the only storage here that has to be cleaned. WeakRef and the argument helpers stand
 * apart from that path and keep no shared state.
 */
#include "qklibrary/QKFeatures.hpp"

#include <unordered_map>

#include "platform/display/DisplayObject.hpp"

namespace qk {

// A linear scan by exact type, so a component stored under a derived type is not found through its
// base.
std::shared_ptr<void> Features::get(std::type_index type) const {
    for (const auto& [key, component] : components_) {
        if (key == type) return component;
    }
    return nullptr;
}

// Replaces the component in its slot when the type is already present, which keeps at most one
// entry per type and lets get stop at its first match.
void Features::set(std::type_index type, std::shared_ptr<void> component) {
    for (auto& [key, slot] : components_) {
        if (key == type) {
            slot = std::move(component);
            return;
        }
    }
    components_.emplace_back(type, std::move(component));
}

namespace {

// The private key under which tables and display objects keep their features.
const Value& featuresKey() {
    // One static object serves as the key for the whole run, so a lookup finds what an earlier
    // call stored.
    static const Value key(std::make_shared<Object>());
    return key;
}

Features* featuresInTable(const TablePtr& table, bool create) {
    Value found = table->get(featuresKey());
    if (auto features = found.as<Features>()) return features.get();
    if (!create) return nullptr;
    auto features = std::make_shared<Features>();
    // The table becomes the owner here; the raw pointer returned below is good only while the
    // table keeps this entry.
    table->set(featuresKey(), features);
    return features.get();
}

// Features of plain objects, by identity. The entry is valid only while its object lives: an
// address can be reused by a later object, so the weak reference is checked on every lookup.
struct ObjectEntry {
    std::weak_ptr<Object> object;
    std::shared_ptr<Features> features;
};

std::unordered_map<const void*, ObjectEntry>& objectRegistry() {
    static std::unordered_map<const void*, ObjectEntry> registry;
    return registry;
}

void purgeObjectRegistry() {
    auto& registry = objectRegistry();
    static std::size_t purgeAt = 64;
    // Sweeping only at a threshold keeps most insertions cheap. If 64 entries shrink to 50 live
    // ones, the next sweep waits for max(64, 100) = 100 entries.
    if (registry.size() < purgeAt) return;
    for (auto it = registry.begin(); it != registry.end();) {
        it = it->second.object.expired() ? registry.erase(it) : std::next(it);
    }
    purgeAt = std::max<std::size_t>(64, registry.size() * 2);
}

Features* featuresInRegistry(const ObjectPtr& object, bool create) {
    auto& registry = objectRegistry();
    auto found = registry.find(object.get());
    if (found != registry.end()) {
        if (!found->second.object.expired()) return found->second.features.get();
        // The entry belonged to an earlier object at the same address. Dropping it stops the new
        // object from inheriting those components.
        registry.erase(found);
    }
    if (!create) return nullptr;
    purgeObjectRegistry();
    auto features = std::make_shared<Features>();
    registry[object.get()] = ObjectEntry{object, features};
    return features.get();
}

}  // namespace

Features* featuresOf(const Value& object, bool create) {
    if (object.isTable()) return featuresInTable(object.asTable(), create);
    if (!object.isObject()) return nullptr;
    const ObjectPtr& pointer = object.asObject();
    // The order of these tests decides the storage: a host's own features win even if it is also a
    // display object, and the registry is the last resort. A host always answers non-null,
    // whatever `create` says.
    if (auto* host = dynamic_cast<FeatureHost*>(pointer.get())) return &host->features();
    if (auto* display = dynamic_cast<DisplayObject*>(pointer.get()))
        return featuresInTable(display->userData(), create);
    return featuresInRegistry(pointer, create);
}

WeakRef::WeakRef(const Value& value) {
    switch (value.type()) {
        case Value::Type::Nil: kind_ = Kind::Empty; break;
        case Value::Type::Table:
            kind_ = Kind::Weak;
            table_ = value.asTable();
            identity_ = value.identity();
            break;
        case Value::Type::Object:
            kind_ = Kind::Weak;
            object_ = value.asObject();
            identity_ = value.identity();
            break;
        case Value::Type::Function:
            kind_ = Kind::Weak;
            // A weak-valued table lets the function be collected once nothing else holds it; a
            // direct copy in this object would keep it alive.
            holder_ = Table::makeWeak(Table::Weakness::Values);
            holder_->set(1, value);
            identity_ = value.identity();
            break;
        default:
            kind_ = Kind::Plain;
            plain_ = value;
            break;
    }
}

Value WeakRef::lock() const {
    switch (kind_) {
        case Kind::Empty: return {};
        case Kind::Plain: return plain_;
        case Kind::Weak:
            // holder_ is set only for functions, and for the other weak kinds just one of the two
            // pointers was ever filled, so at most one of these branches can yield a value.
            if (holder_) return holder_->get(1);
            if (auto table = table_.lock()) return Value(table);
            if (auto object = object_.lock()) return Value(object);
            return {};
    }
    return {};
}

bool WeakRef::expired() const {
    if (kind_ != Kind::Weak) return false;
    if (holder_) return holder_->get(1).isNil();
    // A weak_ptr that was never assigned counts as expired, so the unused one does not affect the
    // result: for a table, object_.expired() is true and table_ decides.
    return table_.expired() && object_.expired();
}

Values withoutModule(const std::weak_ptr<Table>& module, const Values& args) {
    const auto table = module.lock();
    // Only the very same table is stripped, compared by pointer. Another table in first place
    // stays as an argument, and so does everything once the module itself is gone.
    if (!args.empty() && args[0].isTable() && table && args[0].asTable() == table)
        return Values(args.begin() + 1, args.end());
    return args;
}

Value fieldOf(const Value& object, std::string_view name) {
    if (object.isTable()) return object.asTable()->get(Value(name));
    if (auto display = object.as<DisplayObject>()) return display->getProperty(name);
    return {};
}

}  // namespace qk
