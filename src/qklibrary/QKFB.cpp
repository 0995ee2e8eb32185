#include "qklibrary/QKFB.hpp"

#include "platform/system/Loop.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"

namespace qk::QKFB {

namespace {
struct State {
    explicit State(Loop&) {}
    bool loaded = false;
};
}  // namespace

void load() { kernel::perLoop<State>(kernel::loop())->loaded = true; }
bool isLoaded() { return kernel::perLoop<State>(kernel::loop())->loaded; }

bool didLogin() { return QKSettingsFile::read(kDidLoginKey) == Value(true); }

Value makeModule() {
    return Value(Table::make({{"didLogin", Value(Function([](const Values&) { return Values{Value(didLogin())}; }))}}));
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) {
        load();
        return makeModule();
    });
}

}  // namespace qk::QKFB
