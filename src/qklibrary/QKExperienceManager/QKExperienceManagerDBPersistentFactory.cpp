/*
 * Keeps experience tracks in rows of a persistent class, one row per track id. The module's
 * function checks the class and answers a factory table for use as a manager's `persistentModel`.
 * The typed model attached to that table finds or creates the row, and the record it answers reads
 * and writes the row's `level` and `experience`. The factory's own `new` leads to the same model
 * and gives direct callers the record's table.
 */
#include "qklibrary/QKExperienceManager/QKExperienceManagerDBPersistentFactory.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKExperienceManagerDBPersistentFactory {
namespace {

class RowRecord final : public ExperienceRecord {
public:
    explicit RowRecord(PersistentObjectPtr row) : row_(std::move(row)) {}
    std::string typeName() const override { return "QKExperienceManagerDBPersistent"; }

    double getLevel() override { return row_->get("level").asNumber(); }
    void setLevel(double level) override { row_->set("level", level); }
    double getExperience() override { return row_->get("experience").asNumber(); }
    void setExperience(double experience) override { row_->set("experience", experience); }
    void save() override { row_->persistentClass().save(*row_); }
    // Needs the record to be owned by a shared_ptr, as newRecord makes it. Each call builds a new
    // face, so fields added to an earlier one are not carried over.
    Value dynamicValue() override {
        TablePtr face = experience::recordFace(std::static_pointer_cast<ExperienceRecord>(shared_from_this()));
        face->set("dbObject", Value(std::static_pointer_cast<Object>(row_)));
        return Value(face);
    }

    const PersistentObjectPtr& row() const { return row_; }

private:
    PersistentObjectPtr row_;
};

// A class keyed by strings refuses the id 7, and a key type other than these two refuses every id.
bool hasKeyType(const PersistentClass& cls, const Value& id) {
    if (cls.primaryKeyType() == "string") return id.isString();
    if (cls.primaryKeyType() == "number") return numberIn(id, Finite::Required).has_value();
    return false;
}

class RowModel final : public ExperienceModel {
public:
    explicit RowModel(PersistentClassPtr cls) : cls_(std::move(cls)) {}
    std::string typeName() const override { return "QKExperienceManagerDBPersistent"; }
    ExperienceRecordPtr newRecord(const TablePtr& params) override {
        const Value id = params->get("id");
        // Checked before the lookup, so an id of the wrong type neither searches the class nor
        // creates a row.
        if (!hasKeyType(*cls_, id))
            throw Error("ERROR : ExperienceManager : the id must be a " + cls_->primaryKeyType() + " for class " +
                        cls_->name() + ", got " + id.toString());
        PersistentObjectPtr row = cls_->find(id).next();
        if (!row) {
            // `initialLevel` counts for a new row alone: a track found with level 8 stays at 8,
            // whatever the parameters say.
            row = cls_->create(Table::make(
                {{Value(cls_->primaryKey()), id}, {"level", params->get("initialLevel")}, {"experience", 0}}));
        }
        return std::make_shared<RowRecord>(row);
    }

private:
    PersistentClassPtr cls_;
};

// The typed class a value stands for: a class's dynamic table (its `name`) or the class itself.
PersistentClassPtr classOf(const Value& v) {
    if (const auto typed = v.as<PersistentClass>()) return typed;
    // A table is resolved through its class name; an unknown kind of value gives null, which
    // createDBPersistent turns into an error.
    if (v.isTable() && v.asTable()->get("name").isString())
        return PersistentClass::named(v.asTable()->get("name").asString());
    return nullptr;
}

}  // namespace

ExperienceModelPtr createDBPersistent(const PersistentClassPtr& persistent) {
    if (!persistent) throw Error("ERROR : ExperienceManager : createDBPersistent - a persistent class is needed");
    return std::make_shared<RowModel>(persistent);
}

Value makeModule() {
    TablePtr m = Table::make();
    std::weak_ptr<Table> self = m;
    m->set("createDBPersistent", Function([self](const Values& args) -> Values {
               const Value options = arg(experience::rest(args, self.lock()), 0);
               if (!options.isTable()) throw badArgumentType(1, "createDBPersistent", "table", options);
               const ExperienceModelPtr typed = createDBPersistent(classOf(options.asTable()->get("persistent")));
               TablePtr factory = Table::make();
               std::weak_ptr<Table> factorySelf = factory;
               // Lets modelOf take the typed model straight from the table instead of wrapping
               // `new`.
               experience::attachModel(factory, typed);
               // The model is captured strongly, as it holds no reference to the table; the table
               // itself is captured weakly because it stores this function.
               factory->set("new", Function([factorySelf, typed](const Values& a) -> Values {
                                const Value params = arg(experience::rest(a, factorySelf.lock()), 0);
                                if (!params.isTable()) throw badArgumentType(1, "new", "table", params);
                                // The record outlives this call because the face returned owns it.
                                return {typed->newRecord(params.asTable())->dynamicValue()};
                            }));
               return {Value(factory)};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKExperienceManagerDBPersistentFactory
