/*
 * Replaces token values with a fixed mark in texts and tables, and forwards calls to the plug-in
 * library. The text rewriter makes one pass over whole words; the table rewriter walks nested
 * tables and hands the strings it meets to the text one. Both build copies and share one list of
 * names. The library wrapper gets its table in `load`, so that call comes before the others.
 */
#include "qklibrary/old/QKFBLegacy.hpp"

#include <array>
#include <cctype>
#include <set>

#include "platform/Error.hpp"
#include "platform/plugins/Plugins.hpp"
#include "qklibrary/QKFeatures.hpp"

namespace qk::QKFBLegacy {

namespace {

// Matched in full and with case, both as table keys and as words in text, so a name added here is
// hidden in both.
constexpr std::array<std::string_view, 4> kSecretNames = {"token", "access_token", "appToken", "oauth_token_secret"};

// The cast is needed because isalnum is undefined for a negative char. Counting '_' as a word
// character keeps "oauth_token" one word, which does not match "token".
bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool isSecretName(std::string_view name) {
    for (auto secret : kSecretNames)
        if (name == secret) return true;
    return false;
}

// The end of a value that follows "name=" in an address: up to the next separator.
std::size_t queryValueEnd(std::string_view text, std::size_t from) {
    // For "token=abc&x=1" and from = 6 this answers 9, the '&'. Without a separator it answers the
    // text's size, and for an empty value `from` itself.
    std::size_t i = from;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '&' || c == '#' || c == '"' || c == '\'' || c == ';' || c == ',' ||
            std::isspace(static_cast<unsigned char>(c)))
            break;
        // A backslash ends it too: the address may sit escaped inside JSON text.
        if (c == '\\') break;
        ++i;
    }
    return i;
}

Value hideIn(const Value& value, std::set<const Table*>& walking, int depth) {
    if (value.isString()) return Value(hideTokens(value.asString()));
    if (!value.isTable()) return value;
    const TablePtr& table = value.asTable();
    // `walking` holds just the tables on the current path, as each is erased after its fields: a
    // table met twice side by side is copied twice, while one that contains itself ends in
    // "<table>", as does nesting past 32 levels.
    if (depth > 32 || walking.count(table.get())) return Value("<table>");
    walking.insert(table.get());
    TablePtr copy = Table::make();
    table->forEach([&](const Value& key, const Value& field) {
        // The whole field is replaced whatever its type, so a table under such a name is not
        // walked.
        if (key.isString() && isSecretName(key.asString()) && !field.isNil()) copy->set(key, kHidden);
        else copy->set(key, hideIn(field, walking, depth + 1));
        return true;
    });
    walking.erase(table.get());
    return Value(copy);
}

}  // namespace

std::string hideTokens(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (!isWordChar(text[i]) || (i > 0 && isWordChar(text[i - 1]))) {
            out.push_back(text[i++]);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && isWordChar(text[end])) ++end;
        const std::size_t start = i;
        const std::string_view word = text.substr(i, end - i);
        if (!isSecretName(word)) {
            out.append(word);
            i = end;
            continue;
        }
        out.append(word);
        i = end;
        if (i < text.size() && text[i] == '=') {
            // name=value in a query or a path.
            out.push_back('=');
            const std::size_t valueEnd = queryValueEnd(text, i + 1);
            // An empty value gets no mark: "token=&" stays as it is.
            if (valueEnd > i + 1) out.append(kHidden);
            i = valueEnd;
            continue;
        }
        // "name" : "value" in JSON text (escaped quotes of JSON inside JSON included).
        std::size_t j = i;
        if (j < text.size() && text[j] == '\\') ++j;
        // When a test from here on fails, the word is already in `out` and `i` stands behind it,
        // so the scan simply resumes there.
        if (!(start > 0 && text[start - 1] == '"' && j < text.size() && text[j] == '"')) continue;
        std::size_t k = j + 1;
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
        if (k >= text.size() || text[k] != ':') continue;
        ++k;
        while (k < text.size() && std::isspace(static_cast<unsigned char>(text[k]))) ++k;
        const bool escapedQuote = k + 1 < text.size() && text[k] == '\\' && text[k + 1] == '"';
        if (!(k < text.size() && (text[k] == '"' || escapedQuote))) continue;
        const std::size_t open = k + (escapedQuote ? 2 : 1);
        std::size_t close = open;
        while (close < text.size()) {
            // In `"token":"abc"` open is 9 and close 12; the closing quote is left for the main
            // loop to copy. A value that never closes is hidden to the end of the text.
            if (escapedQuote ? (text[close] == '\\' && close + 1 < text.size() && text[close + 1] == '"')
                             : (text[close] == '"' && text[close - 1] != '\\'))
                break;
            ++close;
        }
        out.append(text.substr(i, open - i));
        out.append(kHidden);
        i = close;
    }
    return out;
}

Value hideTokensIn(const Value& value) {
    std::set<const Table*> walking;
    return hideIn(value, walking, 0);
}

Library Library::load() {
    Plugins* plugins = Plugins::current();
    // Without any plug-in registry the error is raised here, with the text callers expect for a
    // missing library.
    if (!plugins) throw Error(std::string("module '") + kLibraryName + "' not found");
    return Library(plugins->require(kLibraryName));
}

void Library::call(const char* name, const Values& args) const {
    const Value op = fieldOf(table_, name);
    if (op.isFunction()) op.asFunction()(args);
}

void Library::login(const Value& appId, const Function& listener, const Value& permissions) const {
    call("login", {appId, Value(listener), permissions});
}
void Library::logout() const { call("logout", {}); }
void Library::request(const Value& path, const Value& method, const Value& params) const {
    call("request", {path, method, params});
}
void Library::showDialog(const Value& action, const Value& params, const Value& callback) const {
    call("showDialog", {action, params, callback});
}

// A configuration that is no table, or an address that is no string, counts as unset; the ending
// "/" is neither checked nor added.
std::string graphBaseOf(const Value& config) {
    const Value base = config.isTable() ? config.asTable()->get("graphBaseAddress") : Value();
    return base.isString() ? base.asString() : std::string();
}

}  // namespace qk::QKFBLegacy
