/*
 * Keeps process-wide registries of named types and classes, and makes objects whose field values
 * are checked against those types. A class gathers field declarations and accessors, and looks in
 * its parent for what it lacks. Making an object walks the declared fields, picks the record's
 * value or the default, and stores it through the same check and conversion that later writes use.
 * The registry functions take one mutex, and type checks and conversions run after it is released.
 */
#include "platform/object/ObjectModel.hpp"

#include <mutex>
#include <unordered_map>

namespace qk::objects {
namespace {

class NullSentinel : public Object {
public:
    std::string typeName() const override { return "nullValue"; }
};

// An empty parent ends the chain, as for "any". The coercion may be empty, which means that the
// type converts nothing.
struct TypeInfo {
    std::string parent;
    TypeCheck check;
    TypeCoercion coercion;
};

// Types and classes belong to the process, like the engine's class library: one registry, guarded,
// so that tests defining classes side by side in threads never tear it.
struct Registry {
    // Not recursive: code that holds it must not call another registry function such as hasType,
    // or it would lock itself out.
    std::mutex mutex;
    std::map<std::string, TypeInfo, std::less<>> types;
    std::map<std::string, ClassPtr, std::less<>> classes;

    Registry() {
        types["any"] = {"", [](const Value&) { return true; }, nullptr};
        types["string"] = {"any", [](const Value& v) { return v.isString(); }, nullptr};
        types["number"] = {"any", [](const Value& v) { return v.isNumber(); }, nullptr};
        types["boolean"] = {"any", [](const Value& v) { return v.isBool(); }, nullptr};
        types["table"] = {"any", [](const Value& v) { return v.isTable(); }, nullptr};
        types["function"] = {"any", [](const Value& v) { return v.isFunction(); }, nullptr};
        types["object"] = {"any", [](const Value& v) { return v.isObject(); }, nullptr};
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

// Quotes strings, so that an error message tells the text '5' from the number 5.
std::string describe(const Value& value) {
    if (value.isString()) return "'" + value.asString() + "'";
    return value.toString();
}

}  // namespace

const Value& nullValue() {
    static const Value sentinel(std::static_pointer_cast<Object>(std::make_shared<NullSentinel>()));
    return sentinel;
}

// Compares identity, so another object with the same type name is not the null value.
bool isNullValue(const Value& value) { return value.isObject() && value.identity() == nullValue().identity(); }

void registerType(const std::string& name, const std::string& parent, TypeCheck check) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::string parentName = parent.empty() ? "any" : parent;
    // Looks in the map directly because the mutex is already held here.
    if (!r.types.count(parentName)) throw Error("Unknown type '" + parentName + "'");
    TypeCoercion kept;
    // Registering a type again replaces its check and parent but keeps the conversion it had.
    if (auto it = r.types.find(name); it != r.types.end()) kept = it->second.coercion;
    // "any" stays the root whatever parent was passed; otherwise the walk in checkType would have
    // no end.
    r.types[name] = {name == "any" ? "" : parentName, std::move(check), std::move(kept)};
}

void registerCoercion(const std::string& name, TypeCoercion coercion) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.types.find(name);
    if (it == r.types.end()) throw Error("Unknown type '" + name + "'");
    it->second.coercion = std::move(coercion);
}

bool hasType(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.types.find(name) != r.types.end();
}

// With a type "integer" registered under "number", the chain is gathered as integer, number, any
// and run in the opposite order, so the check of "integer" can count on a number.
bool checkType(std::string_view name, const Value& value) {
    if (isNullValue(value)) return true;
    // The checks are copied under the lock and called outside it, so a check may use the registry
    // itself, and replacing a type meanwhile does not disturb this run.
    std::vector<TypeCheck> chain;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        std::string current(name.empty() ? "any" : name);
        // Parents are registered before their children, so the chain ends at "any".
        while (!current.empty()) {
            auto it = r.types.find(current);
            if (it == r.types.end()) throw Error("Unknown type '" + current + "'");
            chain.push_back(it->second.check);
            current = it->second.parent;
        }
    }
    // From "any" down, so that a type's own check only sees values its parent accepts.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (*it && !(*it)(value)) return false;
    return true;
}

std::optional<Value> coerceToType(std::string_view name, const Value& value) {
    // Copied out for the same reason as the checks. Parents are not asked: a type without its own
    // conversion gives nothing, even when its parent has one.
    TypeCoercion coercion;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.types.find(name.empty() ? std::string_view("any") : name);
        if (it == r.types.end()) throw Error("Unknown type '" + std::string(name) + "'");
        coercion = it->second.coercion;
    }
    if (!coercion) return std::nullopt;
    return coercion(value);
}

FieldSpec FieldSpec::fromValue(const std::string& name, const Value& options) {
    FieldSpec spec;
    spec.name = name;
    if (options.isNil()) return spec;
    if (!options.isTable()) throw Error("options of field '" + name + "' must be a table");
    const TablePtr& t = options.asTable();
    // A value that is not text is passed over, so "is" stays "rw" and "isa" stays empty.
    if (Value is = t->get("is"); is.isString()) spec.is = is.asString();
    if (Value isa = t->get("isa"); isa.isString()) spec.isa = isa.asString();
    spec.coerce = t->get("coerce").truthy();
    spec.defaultValue = t->get("default");
    spec.required = t->get("required").truthy();
    if (spec.is != "rw" && spec.is != "ro") throw Error("field '" + name + "': 'is' must be \"rw\" or \"ro\"");
    if (!spec.isa.empty() && !hasType(spec.isa)) throw Error("Unknown type '" + spec.isa + "'");
    return spec;
}

ClassInfo::ClassInfo(std::string name, std::shared_ptr<const ClassInfo> parent)
    : name_(std::move(name)), parent_(std::move(parent)) {}

// Redeclaring a field replaces its options but keeps its place in the order. A parent's field of
// the same name is left as it is, and hidden by the new one.
void ClassInfo::declareField(FieldSpec spec) {
    if (!spec.isa.empty() && !hasType(spec.isa)) throw Error("Unknown type '" + spec.isa + "'");
    for (FieldSpec& existing : fields_) {
        if (existing.name == spec.name) {
            existing = std::move(spec);
            return;
        }
    }
    fields_.push_back(std::move(spec));
}

// The nearest declaration wins. The pointer leads into the class's own vector, so it holds only
// until that class declares another field.
const FieldSpec* ClassInfo::field(std::string_view name) const {
    for (const FieldSpec& f : fields_)
        if (f.name == name) return &f;
    return parent_ ? parent_->field(name) : nullptr;
}

std::vector<const FieldSpec*> ClassInfo::fields() const {
    std::vector<const FieldSpec*> out;
    for (const ClassInfo* c = this; c; c = c->parent_.get())
        for (const FieldSpec& f : c->fields_) {
            // The walk goes from this class upwards, so a name seen before belongs to a nearer
            // class: if both child and parent declare "id", the child's is listed and the parent's
            // skipped.
            bool shadowed = false;
            for (const FieldSpec* seen : out) shadowed = shadowed || seen->name == f.name;
            if (!shadowed) out.push_back(&f);
        }
    return out;
}

// An empty function removes the accessor set here earlier; the lookup then goes on to the parent,
// whose accessor may still apply.
void ClassInfo::defineAccessor(const std::string& name, Getter getter, Setter setter) {
    if (getter) getters_[name] = std::move(getter);
    else getters_.erase(name);
    if (setter) setters_[name] = std::move(setter);
    else setters_.erase(name);
}

const ClassInfo::Getter* ClassInfo::getter(std::string_view name) const {
    if (auto it = getters_.find(name); it != getters_.end()) return &it->second;
    return parent_ ? parent_->getter(name) : nullptr;
}

const ClassInfo::Setter* ClassInfo::setter(std::string_view name) const {
    if (auto it = setters_.find(name); it != setters_.end()) return &it->second;
    return parent_ ? parent_->setter(name) : nullptr;
}

bool ClassInfo::isa(const ClassInfo& other) const {
    // Compares the class objects, not their names: a class registered later under the same name is
    // a different one.
    for (const ClassInfo* c = this; c; c = c->parent_.get())
        if (c == &other) return true;
    return false;
}

std::shared_ptr<Instance> ClassInfo::allocate() const {
    // shared_from_this needs the class to be owned by a shared_ptr already; a class on the stack
    // would raise here.
    return std::make_shared<Instance>(std::static_pointer_cast<const ClassInfo>(shared_from_this()));
}

std::shared_ptr<Instance> ClassInfo::make(const TablePtr& record) const {
    std::shared_ptr<Instance> object = allocate();
    object->constructing_ = true;
    for (const FieldSpec* spec : fields()) {
        // Only nil brings in the default. A false or the null value in the record counts as given,
        // and also satisfies `required`.
        Value value = record ? record->get(Value(spec->name)) : Value();
        if (value.isNil() && !spec->defaultValue.isNil()) {
            const Value& d = spec->defaultValue;
            // A table default is copied per object; a function default makes the value.
            if (d.isTable()) value = Value(d.asTable()->deepcopy());
            else if (d.isFunction()) value = arg(d.asFunction()({}), 0);
            else value = d;
        }
        if (value.isNil()) {
            if (spec->required) {
                object->constructing_ = false;
                throw Error("Attribute (" + spec->name + ") is required");
            }
            // An optional field with neither value nor default stays unset and is not checked.
            continue;
        }
        // Goes straight to assign, so setters defined on the class do not run while the object is
        // made, and read-only fields can be filled.
        object->assign(*spec, value);
    }
    object->constructing_ = false;
    return object;
}

Instance::Instance(std::shared_ptr<const ClassInfo> cls) : cls_(std::move(cls)), values_(Table::make()) {}

std::string Instance::typeName() const { return cls_->name(); }

// A getter that wants the stored value must use field: calling get for its own name would lead
// back to itself.
Value Instance::get(std::string_view name) {
    if (const ClassInfo::Getter* g = cls_->getter(name)) return (*g)(*this);
    return field(name);
}

Value Instance::set(std::string_view name, const Value& value) {
    if (const ClassInfo::Setter* s = cls_->setter(name)) return (*s)(*this, value);
    setField(name, value);
    return value;
}

Value Instance::field(std::string_view name) const { return values_->get(Value(name)); }

void Instance::setField(std::string_view name, const Value& value) {
    const FieldSpec* spec = cls_->field(name);
    if (!spec) throw Error("Unknown attribute '" + std::string(name) + "' of class " + cls_->name());
    // Read-only holds from the end of make onwards; the flag is set while make fills the object.
    if (spec->is == "ro" && !constructing_)
        throw Error("Cannot assign a value to a read-only attribute (" + spec->name + ")");
    if (value.isNil() && spec->required) throw Error("Attribute (" + spec->name + ") is required");
    assign(*spec, value);
}

// Stores nil without a check, which clears the field; callers test `required` first. Other values
// must pass the type as they are or after conversion.
void Instance::assign(const FieldSpec& spec, const Value& value) {
    if (value.isNil()) {
        values_->set(Value(spec.name), Value());
        return;
    }
    const std::string type = spec.isa.empty() ? "any" : spec.isa;
    if (checkType(type, value)) {
        values_->set(Value(spec.name), value);
        return;
    }
    if (spec.coerce) {
        // The converted value is checked again, since a conversion may answer something that the
        // type refuses. A "5" for a number field is stored as 5 if the conversion for "number"
        // gives that.
        if (std::optional<Value> converted = coerceToType(type, value); converted && checkType(type, *converted)) {
            values_->set(Value(spec.name), *converted);
            return;
        }
    }
    throw Error("Attribute (" + spec.name + ") does not pass the type constraint because: Validation failed for '" +
                type + "' with value " + describe(value));
}

// A copy, so setting keys in it leaves the object alone; tables held as values are still shared.
TablePtr Instance::record() const { return values_->shallowcopy(); }

void registerClass(const ClassPtr& cls) {
    if (!cls) throw Error("registerClass: no class");
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Replacing a class leaves existing objects with the one they were made from, because each
    // holds its own pointer to it.
    r.classes[cls->name()] = cls;
}

ClassPtr findClass(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    // An unknown name gives null, not an error.
    return it == r.classes.end() ? nullptr : it->second;
}

bool unregisterClass(std::string_view name) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.classes.find(name);
    if (it == r.classes.end()) return false;
    r.classes.erase(it);
    return true;
}

}  // namespace qk::objects
