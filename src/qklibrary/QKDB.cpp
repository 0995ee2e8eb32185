/*
 * Turns stored texts back into tables and booleans through conversions registered with the object
 * model, and wraps the place and replacement of the database file in a module table whose making
 * registers those conversions.
 */
#include "qklibrary/QKDB.hpp"

#include <cctype>

#include "platform/Engine.hpp"
#include "platform/Json.hpp"
#include "platform/object/ObjectModel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"

namespace qk::QKDB {

void registerTypes() {
    objects::registerType("serializable", "table", [](const Value&) { return true; });
    objects::registerCoercion("serializable", [](const Value& v) -> std::optional<Value> {
        if (!v.isString()) return std::nullopt;
        std::optional<Value> decoded = json::decode(v.asString());
        // JSON that decodes to something other than a table, such as the text "5", is refused just
        // like text that does not decode.
        if (!decoded || !decoded->isTable()) return std::nullopt;
        return decoded;
    });
    objects::registerType("bool", "boolean", [](const Value&) { return true; });
    objects::registerCoercion("bool", [](const Value& v) -> std::optional<Value> {
        if (!v.isString()) return std::nullopt;
        std::string text = v.asString();
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a char can hold for non-ASCII bytes.
        for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return Value(text == "true");
    });
}

std::string path() {
    auto p = Engine::current().files().path(fileName, BaseDirectory::Documents);
    return p ? p->string() : std::string();
}

QKIO::CopyResult copyDefaultDB(BaseDirectory directory, const std::string& source) {
    return QKIO::copyFile(source, directory, fileName, BaseDirectory::Documents, true);
}

Value makeModule() {
    registerTypes();
    TablePtr m = Table::make();
    m->set("fileName", Value(fileName));
    // Read once, when the table is made; if the engine gives no path, this is an empty text.
    m->set("path", Value(path()));
    m->set("copyDefaultDB", Function([](const Values& args) -> Values {
               auto dir = QKTableToDiskCommon::directoryFromValue(arg(args, 0));
               if (!dir) return {};
               return {QKIO::toValue(copyDefaultDB(*dir, arg(args, 1).stringOr("")))};
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::define(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKDB
