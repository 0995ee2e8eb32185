#pragma once

// The engine's object model: classes registered by name, objects made from a record of field values,
// fields declared with a name and options (`is`, `isa`, `coerce`, `default`, `required`), a type check
// and an optional conversion whenever a field is set, and getter and setter methods that a class may
// define for a name. The library's persistent classes stand on it.
//
// Types are named: the basic ones ("any", "string", "number", "boolean", "table", "function",
// "object") and any registered later with a parent type, a check and a conversion from other values.
// A value passes a type when it passes the parent's check and its own. Nil passes every type (an
// unset field) unless the field is `required`; the sentinel `nullValue` (SQL NULL for the persistent
// classes) passes every type too.
//
// Misuse raises qk::Error: a value that does not pass its field's type (after the conversion, when
// the field has `coerce`), an unknown type name, writing a read-only field after construction, a
// missing required field.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"

namespace qk::objects {

// The null sentinel: one shared object, typed "nullValue".
const Value& nullValue();
bool isNullValue(const Value& value);

// --- Types ---

using TypeCheck = std::function<bool(const Value&)>;
// A conversion answers the converted value, or nothing when it cannot convert.
using TypeCoercion = std::function<std::optional<Value>(const Value&)>;

// Registers (or replaces) a type. The parent must exist ("any" when empty).
void registerType(const std::string& name, const std::string& parent, TypeCheck check);
// The conversion used by fields of the type that have `coerce`.
void registerCoercion(const std::string& name, TypeCoercion coercion);
bool hasType(std::string_view name);
// Raises qk::Error "Unknown type '<name>'" for a type that is not registered.
bool checkType(std::string_view name, const Value& value);
std::optional<Value> coerceToType(std::string_view name, const Value& value);

// --- Fields ---

struct FieldSpec {
    std::string name;
    std::string is = "rw";  // "rw" or "ro" (set only when the object is made)
    std::string isa;        // a type name; empty is "any"
    bool coerce = false;
    Value defaultValue;  // given to objects whose record lacks the field
    bool required = false;

    // Reads the options table of a declaration (nil counts as empty); `isa` must name a type.
    static FieldSpec fromValue(const std::string& name, const Value& options);
};

class Instance;

// A class: its fields (its own in declaration order, then its parent's) and its accessors.
class ClassInfo : public Object {
public:
    using Getter = std::function<Value(Instance& self)>;
    using Setter = std::function<Value(Instance& self, const Value& value)>;

    explicit ClassInfo(std::string name, std::shared_ptr<const ClassInfo> parent = nullptr);
    std::string typeName() const override { return "class"; }

    const std::string& name() const { return name_; }
    const std::shared_ptr<const ClassInfo>& parent() const { return parent_; }

    // Declares (or redeclares) a field. Raises for an unknown `isa`.
    void declareField(FieldSpec spec);
    const FieldSpec* field(std::string_view name) const;
    std::vector<const FieldSpec*> fields() const;

    // Getter and setter methods for a name; either may be empty (the plain field access then serves).
    void defineAccessor(const std::string& name, Getter getter, Setter setter);
    const Getter* getter(std::string_view name) const;
    const Setter* setter(std::string_view name) const;

    // True for this class and the classes made from it.
    bool isa(const ClassInfo& other) const;

    // Makes an object from a record: every declared field of the record is set (checked, converted
    // with `coerce`), the defaults of the others filled in, required fields checked. Keys the class
    // does not declare are left out.
    std::shared_ptr<Instance> make(const TablePtr& record = nullptr) const;

protected:
    // The object that `make` fills; subclasses make their own kind.
    virtual std::shared_ptr<Instance> allocate() const;

private:
    std::string name_;
    std::shared_ptr<const ClassInfo> parent_;
    std::vector<FieldSpec> fields_;
    std::map<std::string, Getter, std::less<>> getters_;
    std::map<std::string, Setter, std::less<>> setters_;
};
using ClassPtr = std::shared_ptr<ClassInfo>;

// An object of a class. `typeName` is the class name.
class Instance : public Object {
public:
    explicit Instance(std::shared_ptr<const ClassInfo> cls);
    std::string typeName() const override;

    const ClassInfo& classInfo() const { return *cls_; }
    const std::shared_ptr<const ClassInfo>& classPtr() const { return cls_; }

    // Through the class's getter when it has one, else the field's value.
    Value get(std::string_view name);
    // Through the class's setter when it has one (answering its result), else `setField`.
    Value set(std::string_view name, const Value& value);

    // The stored value of a field, no accessor.
    Value field(std::string_view name) const;
    // Sets a declared field: checked against its type, converted with `coerce`. Raises for an
    // unknown field and for a read-only one (outside `make`).
    void setField(std::string_view name, const Value& value);
    // The field values, as a record.
    TablePtr record() const;

private:
    friend class ClassInfo;
    void assign(const FieldSpec& spec, const Value& value);

    std::shared_ptr<const ClassInfo> cls_;
    TablePtr values_;
    bool constructing_ = false;
};
using InstancePtr = std::shared_ptr<Instance>;

// --- Registry ---

// Registers (or replaces) a class under its name, for the whole process.
void registerClass(const ClassPtr& cls);
ClassPtr findClass(std::string_view name);
bool unregisterClass(std::string_view name);

}  // namespace qk::objects
