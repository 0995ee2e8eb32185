#include "qklibrary/QKI18nJsonBackend.hpp"

#include "qklibrary/QKIO.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToFile.hpp"

namespace qk::QKI18nJsonBackend {

TablePtr getLocaleData(const std::string& folder, const std::string& locale) {
    const std::string path = folder + locale + "/" + kStringsFile;
    if (!QKIO::doesFileExist(path, BaseDirectory::Resource)) return Table::make();
    TablePtr table = QKTableToFile::read(path, BaseDirectory::Resource);
    return table ? table : Table::make();
}

Value makeModule() {
    // Called as methods: the backend object comes first, then the folder and the locale.
    const Function getLocaleDataMethod([](const Values& args) -> Values {
        const Value& folder = arg(args, 1);
        const Value& locale = arg(args, 2);
        return {Value(getLocaleData(folder.stringOr(folder.toString()), locale.stringOr(locale.toString())))};
    });
    const Function newBackend([getLocaleDataMethod](const Values&) -> Values {
        return {Value(Table::make({{"getLocaleData", getLocaleDataMethod}}))};
    });
    return Value(Table::make({{"new", newBackend}}));
}

void defineModule(const std::string& libPath) {
    // A name defined already keeps its definition, so a test double registered first stays.
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKI18nJsonBackend
