/*
 * Serves experience records out of the settings store. The module's `new` passes its params to the
 * typed model, which turns the id into a store key, reads the value there and fills in the fields
 * it cannot use. The record it answers holds the table it was built from: the setters work on that
 * table, and `save` hands it to the store under the key.
 */
#include "qklibrary/QKExperienceManager/QKExperienceManagerFilePersistent.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKExperienceManagerFilePersistent {
namespace {

// A numeric id goes by its text, so a number and the string equal to that text name the same
// record. Other types raise, and so does a number that is not finite, instead of choosing a key.
std::string keyOf(const Value& id) {
    if (id.isString()) return id.asString();
    if (numberIn(id, Finite::Required)) return id.toString();
    throw Error("ERROR : ExperienceManager : the id of a settings-store record must be a string or a number, got " +
                id.toString());
}

class FileRecord final : public ExperienceRecord {
public:
    FileRecord(std::string key, TablePtr data) : key_(std::move(key)), data_(std::move(data)) {}
    std::string typeName() const override { return "QKExperienceManagerFilePersistent"; }

    double getLevel() override { return data_->get("level").asNumber(); }
    void setLevel(double level) override { data_->set("level", level); }
    double getExperience() override { return data_->get("experience").asNumber(); }
    void setExperience(double experience) override { data_->set("experience", experience); }
    void save() override { QKSettingsFile::write(key_, Value(data_)); }
    Value dynamicValue() override;

    const TablePtr& data() const { return data_; }

private:
    std::string key_;
    // The stored table itself: {level, experience}.
    TablePtr data_;
};

// Works only on a record owned by a shared_ptr, which is how `newRecord` makes it.
Value FileRecord::dynamicValue() {
    // The methods go on a table of their own that reads and writes the stored table.
    return Value(experience::recordFace(std::static_pointer_cast<ExperienceRecord>(shared_from_this())));
}

class FileModel final : public ExperienceModel {
public:
    std::string typeName() const override { return "QKExperienceManagerFilePersistent"; }
    ExperienceRecordPtr newRecord(const TablePtr& params) override {
        const std::string key = keyOf(params->get("id"));
        const double initialLevel = params->get("initialLevel").numberOr(1);
        const Value stored = QKSettingsFile::read(key);
        TablePtr data = stored.isTable() ? stored.asTable() : Table::make();
        // The two fields are repaired one by one: stored {level = 7, experience = "x"} keeps level
        // 7 and gets experience 0.
        if (!numberIn(data->get("level"), Finite::Required)) data->set("level", initialLevel);
        if (!numberIn(data->get("experience"), Finite::Required)) data->set("experience", 0);
        return std::make_shared<FileRecord>(key, data);
    }
};

}  // namespace

ExperienceModelPtr model() { return std::make_shared<FileModel>(); }

Value makeModule() {
    TablePtr m = Table::make();
    // The `new` function is stored in this very table, so a strong capture would make the table
    // hold itself and never be freed.
    std::weak_ptr<Table> self = m;
    const ExperienceModelPtr typed = model();
    experience::attachModel(m, typed);
    m->set("new", Function([self, typed](const Values& args) -> Values {
               const Value params = arg(experience::rest(args, self.lock()), 0);
               if (!params.isTable()) throw badArgumentType(1, "new", "table", params);
               return {typed->newRecord(params.asTable())->dynamicValue()};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKExperienceManagerFilePersistent
