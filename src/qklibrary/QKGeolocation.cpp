/*
 * Keeps the country answered by a web service in an observable table. The first call of module
 * builds that table for the current loop and sends the request; the answer comes back through
 * answered, which writes it into the table and so signals the observers. The table's operations
 * are raw fields, while written values live in a separate data table.
 */
#include "qklibrary/QKGeolocation.hpp"

#include "platform/Json.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Loop.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKNotification.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKGeolocation {

namespace {

// Keys other than the module's own read from and write to the data table, a write signalling.
class Observable : public TableBehaviour {
public:
    explicit Observable(Function notify) : notify_(std::move(notify)) {}
    void serve(const TablePtr& module) { module_ = module; }

    Value get(const Table& self, const Value& key) override {
        // Raw fields come first, so the operations are found before any kept value.
        const Value own = self.rawGet(key);
        return own.isNil() ? data_->get(key) : own;
    }
    void set(Table& self, const Value& key, Value value) override {
        // All four operations are raw fields, so a write to updateGeolocation or
        // getCurrentGeolocation is dropped as well.
        if (!self.rawGet(key).isNil() || key == Value("register") || key == Value("deregister")) return;
        // Stored before signalling, so an observer that reads the key gets the new value. Equal
        // values are not filtered out: writing "FR" twice signals twice.
        data_->set(key, value);
        // The hub's operations take the object that carries them first, as a method call would.
        const TablePtr module = module_.lock();
        notify_({module ? Value(module) : Value(), Value(Table::list({Value("valueChanged"), key})), key, value});
    }
    // Iteration and length cover the raw fields, so kept values such as currentLocale do not show
    // up in them.
    std::optional<std::pair<Value, Value>> next(const Table& self, const Value& key) override {
        return self.rawNext(key);
    }
    std::size_t length(const Table& self) override { return self.rawLength(); }

    const TablePtr& data() const { return data_; }

private:
    Function notify_;
    // The table it serves owns it.
    std::weak_ptr<Table> module_;
    TablePtr data_ = Table::make();
};

struct State {
    explicit State(Loop&) {}
    std::shared_ptr<Observable> observable;
    TablePtr module;
    Value current;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

}  // namespace

// {"country":"FR"} sets "FR"; an object without a country sets nil, which clears the earlier value
// and still signals. A body such as 12 decodes but is no table, so it changes nothing.
void answered(bool isError, const std::string& body) {
    if (isError) return;
    const auto decoded = json::decode(body);
    if (!decoded || !decoded->isTable()) return;
    const Value country = (*decoded)["country"];
    module()->set("currentLocale", country);
    state()->current = country;
}

void updateGeolocation() {
    const auto settings = QKBuildSettingsInfo::get();
    const std::string address =
        settings && settings->table ? settings->table->get(kServiceSetting).stringOr("") : std::string();
    Http* http = Http::current();
    if (!http || address.empty()) return;
    HttpRequest request(address);
    request.maxResponseBytes = kAnswerLimit;
    static_cast<void>(
        http->request(std::move(request), [](const HttpResponse& r) { answered(r.isError, r.response); }));
}

Value getCurrentGeolocation() { return state()->current; }

TablePtr module() {
    auto s = state();
    if (s->module) return s->module;
    const auto ops = QKNotification::create();
    s->observable = std::make_shared<Observable>(ops.notify);
    s->module = Table::withBehaviour(s->observable);
    s->observable->serve(s->module);
    // rawSet puts the operations in the table itself; an ordinary write would go to the data table
    // and signal.
    s->module->rawSet("register", ops.register_);
    s->module->rawSet("deregister", ops.deregister);
    s->module->rawSet("updateGeolocation", Function::fromVoid([](const Values&) { updateGeolocation(); }));
    s->module->rawSet("getCurrentGeolocation",
                      Function::fromValue([](const Values&) { return getCurrentGeolocation(); }));
    // Comes last because answered calls module(): with s->module already set, it gets this table
    // and does not build another.
    updateGeolocation();
    return s->module;
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return Value(module()); });
}

}  // namespace qk::QKGeolocation
