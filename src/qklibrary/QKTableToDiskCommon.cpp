#include "qklibrary/QKTableToDiskCommon.hpp"

#include "platform/Engine.hpp"
#include "platform/text/Format.hpp"
#include "qklibrary/ExternalLibraries/SQLitePersistent.hpp"
#include "qklibrary/QKErrorAnalytics.hpp"
#include "qklibrary/QKRequire.hpp"

namespace qk::QKTableToDiskCommon {

std::pair<std::string, BaseDirectory> getDefaultParams(std::string_view name, std::optional<BaseDirectory> directory) {
    return {name.empty() ? std::string(kDefaultName) : std::string(name), directory.value_or(BaseDirectory::Documents)};
}

std::optional<BaseDirectory> directoryFromValue(const Value& value) {
    if (value.isNil()) return BaseDirectory::Documents;
    if (!value.isString()) return std::nullopt;
    for (BaseDirectory b : {BaseDirectory::Resource, BaseDirectory::Documents, BaseDirectory::Temporary, BaseDirectory::Caches})
        if (value.asString() == baseDirectoryName(b)) return b;
    return std::nullopt;
}

Value directoryToValue(BaseDirectory directory) { return Value(std::string(baseDirectoryName(directory))); }

std::optional<TableLocation> locationFromValues(const Value& name, const Value& directory, std::string_view who) {
    std::string text;
    if (name.isString()) text = name.asString();
    else if (name.isNumber()) text = name.toString();
    else if (!name.isNil()) {
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: invalid name (%s)", who, name.typeName()));
        return std::nullopt;
    }
    std::optional<BaseDirectory> base = directoryFromValue(directory);
    if (!base) {
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: invalid directory '%s' for '%s'", who, directory.toString(), text));
        return std::nullopt;
    }
    auto [n, d] = getDefaultParams(text, base);
    return TableLocation{n, d};
}

std::optional<TableLocation> defaultFromValue(const Value& value, bool acceptFilename) {
    if (!value.isTable()) return std::nullopt;
    const TablePtr& t = value.asTable();
    Value name = acceptFilename && t->get("filename").isString() ? t->get("filename") : t->get("fileName");
    std::optional<BaseDirectory> base = directoryFromValue(t->get("directory"));
    if (!base || !(name.isNil() || name.isString())) return std::nullopt;
    auto [n, d] = getDefaultParams(name.isString() ? std::string_view(name.asString()) : std::string_view(), base);
    return TableLocation{n, d};
}

bool open_connection_with_directory(PersistentClass& cls, BaseDirectory directory) {
    auto path = Engine::current().files().path(cls.dbFilename, directory);
    const std::string where = path ? path->string() : cls.dbFilename;
    if (!path) {
        QKErrorAnalytics::sendErrorMessage(
            formatArgs("%s: establish_connection to '%s' failed: %s", cls.name(), where, path.message));
        return false;
    }
    if (cls.connection())
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: trying to re-open connection to database %s", cls.name(), where));
    try {
        Database& db = cls.establish_connection(PersistentClass::kDriver, where);
        // Without the time-out a busy database fails at once, which the callers report.
        static_cast<void>(db.setBusyTimeout(Database::kDefaultBusyTimeoutMs));
    } catch (const Error& e) {
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: establish_connection to '%s' failed: %s", cls.name(), where, e.message()),
                                           e.stackTrace());
        return false;
    }
    try {
        cls.execute(cls.sql_create);
    } catch (const Error& e) {
        cls.close_connection();
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: execute sql_create to '%s' failed: %s", cls.name(), where, e.message()),
                                           e.stackTrace());
        return false;
    }
    return true;
}

void close_connection_with_log(PersistentClass& cls) {
    const int code = cls.close_connection();
    if (code != sqlite_code::Ok)
        QKErrorAnalytics::sendErrorMessage(formatArgs("%s: close_connection failed: %s", cls.name(), code));
}

Value makeModule() {
    TablePtr m = Table::make();
    m->set("getDefaultParams", Function([](const Values& args) -> Values {
        const Value& name = arg(args, 0);
        auto [n, d] = getDefaultParams(name.isString() ? std::string_view(name.asString()) : std::string_view(),
                                       directoryFromValue(arg(args, 1)));
        return {Value(n), directoryToValue(d)};
    }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKTableToDiskCommon
