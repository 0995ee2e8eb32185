/*
 * Wraps a typed InterstitialModule in a table of functions that scripts can call. A function drops
 * a leading reference to its own table, converts the remaining Values to typed arguments and
 * forwards them to the shared module. No state is kept beyond that module, which the stored
 * functions keep alive.
 */
#include "qklibrary/QKAds/QKInterstitialModule.hpp"

#include "qklibrary/QKRequire.hpp"

namespace qk::QKInterstitialModule {

namespace {

// The arguments after the table itself when the call came with a colon.
Values ownArguments(const Values& a, const std::weak_ptr<Table>& self) {
    // The comparison is by identity, so a params table passed with a dot stays at index 0 and is
    // not mistaken for the table itself.
    if (!a.empty() && a.front().isTable() && a.front().asTable() == self.lock()) return Values(a.begin() + 1, a.end());
    return a;
}

InterstitialModule::Callback callbackOf(const Value& f) {
    if (!f.isFunction()) return {};
    // The script function gets no arguments and its results are dropped.
    return [fn = f.asFunction()] { fn({}); };
}

// Nil becomes the empty string here, so toString is not asked to render it.
std::string screenOf(const Value& v) { return v.isNil() ? std::string() : v.toString(); }

}  // namespace

TablePtr makeTable(const InterstitialModulePtr& module, const std::string& switchName) {
    auto table = Table::make();
    // The functions reach the table weakly: the table holds them, and they hold the module.
    std::weak_ptr<Table> self = table;
    table->set("init", Function::fromVoid([module, self](const Values& given) {
                   const Values a = ownArguments(given, self);
                   module->init(arg(a, 0), callbackOf(arg(a, 1)), callbackOf(arg(a, 2)));
               }));
    table->set("showInterstitial", Function::fromVoid([module, self](const Values& given) {
                   const Values a = ownArguments(given, self);
                   InterstitialModule::OnResult onResult;
                   // Without a function onResult stays empty, so an implementation must test it
                   // before calling.
                   if (arg(a, 1).isFunction())
                       onResult = [fn = arg(a, 1).asFunction()](bool shown) { fn({Value(shown)}); };
                   module->showInterstitial(screenOf(arg(a, 0)), std::move(onResult));
               }));
    table->set(switchName, Function::fromVoid([module, self](const Values& given) {
                   module->setEnabled(arg(ownArguments(given, self), 0).truthy());
               }));
    table->set("cacheScreen", Function::fromVoid([module, self](const Values& given) {
                   module->cacheScreen(screenOf(arg(ownArguments(given, self), 0)));
               }));
    return table;
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) {
        return Value(makeTable(std::make_shared<InterstitialModule>(), "adsEnabled"));
    });
}

}  // namespace qk::QKInterstitialModule
