#include "qklibrary/QKExperienceManager/QKExperienceManagerFilePersistent.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKExperienceManagerFilePersistent {
namespace {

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

Value FileRecord::dynamicValue() {
    std::weak_ptr<FileRecord> weak = std::static_pointer_cast<FileRecord>(shared_from_this());
    // The methods go on a table of their own that reads and writes the stored table.
    TablePtr face = Table::make();
    std::weak_ptr<Table> self = face;
    auto op = [weak, self](auto body) {
        return Function([weak, self, body](const Values& args) -> Values {
            auto record = weak.lock();
            if (!record) throw Error("ERROR : ExperienceManager : the record is gone");
            return body(*record, experience::rest(args, self.lock()));
        });
    };
    face->set("getLevel", op([](FileRecord& r, const Values&) -> Values { return {r.getLevel()}; }));
    face->set("setLevel", op([](FileRecord& r, const Values& a) -> Values {
                  r.setLevel(arg(a, 0).asNumber());
                  return {};
              }));
    face->set("getExperience", op([](FileRecord& r, const Values&) -> Values { return {r.getExperience()}; }));
    face->set("setExperience", op([](FileRecord& r, const Values& a) -> Values {
                  r.setExperience(arg(a, 0).asNumber());
                  return {};
              }));
    face->set("save", op([](FileRecord& r, const Values&) -> Values {
                  r.save();
                  return {};
              }));
    face->set("__record", Value(std::static_pointer_cast<Object>(shared_from_this())));
    return Value(face);
}

class FileModel final : public ExperienceModel {
public:
    std::string typeName() const override { return "QKExperienceManagerFilePersistent"; }
    ExperienceRecordPtr newRecord(const TablePtr& params) override {
        const std::string key = keyOf(params->get("id"));
        const double initialLevel = params->get("initialLevel").numberOr(1);
        const Value stored = QKSettingsFile::read(key);
        TablePtr data = stored.isTable() ? stored.asTable() : Table::make();
        if (!numberIn(data->get("level"), Finite::Required)) data->set("level", initialLevel);
        if (!numberIn(data->get("experience"), Finite::Required)) data->set("experience", 0);
        return std::make_shared<FileRecord>(key, data);
    }
};

}  // namespace

ExperienceModelPtr model() { return std::make_shared<FileModel>(); }

Value makeModule() {
    TablePtr m = Table::make();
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
