#pragma once

// Remote JSON documents with a local copy: `download` GETs a URL and answers the decoded table,
// keeping the last good copy in the table store ("QKRemoteJson-<URL in URL-safe Base64>.json", in
// the download's base directory, the temporary directory by default) and answering that copy when
// the network fails.
//
// Order: the request goes out at once; its answer comes on a later frame (Http). A 2xx answer whose
// body decodes as JSON to a table replaces the copy and is answered through `success` (table). Any
// other answer (no answer, another status, an empty body, a body that is no JSON table, an answer
// past the size bound) leaves the copy as it was and answers the copy through `success`, or, with no
// copy, calls `error` () once. A missing callback does nothing.
//
// The request holds the callbacks until it answers, so a caller that keeps nothing still gets its
// answer. The cache name uses the URL-safe alphabet ("-" and "_"), so a URL whose Base64 holds "/"
// names one file, not a folder below the base directory.

#include <cstddef>
#include <string>

#include "platform/Value.hpp"
#include "platform/net/Http.hpp"
#include "platform/system/Files.hpp"

namespace qk::QKRemoteJson {

inline constexpr const char* kModuleName = "QKRemoteJson";

struct Callbacks {
    Function success;  // (table)
    Function error;    // ()
};

struct Download {
    std::string url;
    Callbacks callbacks;
    BaseDirectory baseDirectory = BaseDirectory::Temporary;
    // The most bytes the answer's body may have; a larger one fails like a missing answer.
    std::size_t maxResponseBytes = HttpRequest::kDefaultMaxResponseBytes;
};

// "QKRemoteJson-<Base64url of the url>.json".
std::string cacheName(const std::string& url);

void download(Download request);

// The dynamic form: {url, callbacks {success, error}, baseDirectory}. Raises "QKRemoteJson :: Error
// :: URL is not a string." for a url that is missing or no text, and "QKRemoteJson :: Error ::
// callbacks is not a table." when `callbacks` is no table; a `baseDirectory` that names no
// directory raises "QKRemoteJson :: Error :: baseDirectory is not a directory.".
void download(const Value& options);

// The module table {download}; registered under libPath .. "QKRemoteJson".
Value makeModule();
void defineModule(const std::string& libPath);

}  // namespace qk::QKRemoteJson
