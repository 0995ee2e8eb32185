/*
 * Turns each download into one answer, from the network or from disk. The table form checks its
 * options and passes a `Download` to the typed form, whose listener hands the response to
 * `answered`. There a good document is stored and answered, while anything else falls back to the
 * stored copy under the same name.
 */
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKRemoteJson.hpp"

#include <utility>

#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/OptionReader.hpp"
#include "platform/net/Base64.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTableToDisk.hpp"
#include "qklibrary/QKTableToDiskCommon.hpp"

namespace qk::QKRemoteJson {
namespace {

// The decoded table of a good answer, or null for anything the download must not keep.
TablePtr goodDocument(const HttpResponse& response) {
    if (response.isError || response.status < 200 || response.status > 299) return nullptr;
    if (response.response.empty()) return nullptr;
    // A body of `42` decodes but is no table, so it gives null just as broken JSON does.
    std::optional<Value> decoded = json::decode(response.response);
    return decoded && decoded->isTable() ? decoded->asTable() : nullptr;
}

void answer(const Callbacks& callbacks, const TablePtr& document) {
    if (document) {
        if (callbacks.success) callbacks.success({Value(document)});
    } else if (callbacks.error) {
        callbacks.error({});
    }
}

void answered(const Download& request, const HttpResponse& response) {
    const std::string name = cacheName(request.url);
    if (TablePtr document = goodDocument(response)) {
        // A copy that cannot be written is reported by the store; the caller still gets the document.
        static_cast<void>(QKTableToDisk::write(document, name, request.baseDirectory));
        answer(request.callbacks, document);
        return;
    }
    // With no stored copy the read gives null, which `answer` turns into the error callback.
    answer(request.callbacks, QKTableToDisk::read(name, request.baseDirectory));
}

Function functionOr(const Value& v) { return v.isFunction() ? v.asFunction() : Function(); }

}  // namespace

std::string cacheName(const std::string& url) {
    std::string text = base64Encode(url);
    for (char& c : text) {
        if (c == '+') c = '-';
        else if (c == '/') c = '_';
    }
    return "QKRemoteJson-" + text + ".json";
}

void download(Download request) {
    Http* http = Http::current();
    if (!http) {
        // Without Http a made-up failed response takes the usual path, so the callback runs before
        // `download` returns.
        HttpResponse none;
        none.isError = true;
        answered(request, none);
        return;
    }
    // `get` must take the URL and the size bound before `request` is moved into the listener.
    HttpRequest get(request.url);
    get.maxResponseBytes = request.maxResponseBytes;
    // The listener holds the request and with it the callbacks until the answer comes.
    http->request(std::move(get),
                  [request = std::move(request)](const HttpResponse& response) { answered(request, response); });
}

void download(const Value& options) {
    const Value url = options.isTable() ? options.asTable()->get("url") : Value();
    // Options that are no table leave `url` nil and stop here, so the `asTable` calls below always
    // have a table.
    if (!url.isString()) throw Error("QKRemoteJson :: Error :: URL is not a string.");
    const Value callbacks = options.asTable()->get("callbacks");
    if (!callbacks.isTable()) throw Error("QKRemoteJson :: Error :: callbacks is not a table.");
    Download request;
    request.url = url.asString();
    request.callbacks = {functionOr(callbacks.asTable()->get("success")),
                         functionOr(callbacks.asTable()->get("error"))};
    const Value base = options.asTable()->get("baseDirectory");
    if (!base.isNil()) {
        const std::optional<BaseDirectory> directory = QKTableToDiskCommon::directoryFromValue(base);
        if (!directory) throw Error("QKRemoteJson :: Error :: baseDirectory is not a directory.");
        request.baseDirectory = *directory;
    }
    download(std::move(request));
}

Value makeModule() {
    TablePtr m = Table::make();
    // The function is stored in `m` itself; a strong capture would form a cycle and keep the table
    // alive forever.
    std::weak_ptr<Table> self = m;
    m->set("download", Function::fromVoid([self](const Values& args) {
               // Called on the module (module first) or as a function.
               download(arg(withoutModule(self, args), 0));
           }));
    return Value(m);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace qk::QKRemoteJson
