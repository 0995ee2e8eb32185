#pragma once

// Native web views, as the desktop stands in for them. No browser is embedded: a web view is an
// honest stand-in, a panel over its content rectangle that names the address it shows (both
// backends draw it, as the rest of the stage).
//
// Loading. `request` starts a load of an address; the load ends on the loop's next turn (a 0 ms
// call, so a hand-stepped clock decides when). Each load sends exactly one URL-request event to the
// view's listener: {name = "urlRequest", url, type = "other"} when it loads, with `errorCode` and
// `errorMessage` added when it fails. A request made while a load is under way ends that load at
// once with `errorCode` -999 ("cancelled"), then starts its own. The listener answers whether the
// view goes to the page: false keeps it on the page it showed (the panel's address stays). A failed
// load never changes the page. A removed view sends nothing (its load under way is dropped).
//
// What a load answers comes from the page loader: by default every http, https and file address
// loads and any other one fails with -1002 ("unsupported URL"). Tests install their own loader with
// a `ScopedPageLoader` for the life of the guard.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ScopedSeam.hpp"
#include "platform/Value.hpp"

namespace qk {

class Loop;
class Group;
class TextObject;

// The content rectangle, anchored at its top left corner.
struct WebViewOptions {
    double left = 0;
    double top = 0;
    double width = 320;
    double height = 480;
};

// The answer of a page loader for one address: nothing when it loads, else the error.
struct WebLoadError {
    int code = 0;
    std::string message;
};

class WebView : public Object {
public:
    std::string typeName() const override { return "WebView"; }

    const WebViewOptions& options() const { return options_; }
    // The address of the page shown (empty before any page has loaded).
    const std::string& url() const { return url_; }
    // The address being loaded, empty when no load is under way.
    const std::string& loadingUrl() const { return loading_; }
    bool isLoading() const { return !loading_.empty() || pending_; }
    bool isRemoved() const { return removed_; }
    // The drawn stand-in (null once removed) and the text naming the address in it.
    const std::shared_ptr<Group>& view() const { return view_; }
    const std::shared_ptr<TextObject>& addressText() const { return address_; }

private:
    friend class WebViews;
    WebViewOptions options_;
    std::function<bool(const TablePtr&)> listener_;
    std::string url_;
    std::string loading_;
    bool pending_ = false;
    std::uint64_t load_ = 0;  // the number of the load under way
    bool removed_ = false;
    std::shared_ptr<Group> view_;
    std::shared_ptr<TextObject> address_;
};
using WebViewPtr = std::shared_ptr<WebView>;

class WebViews {
public:
    // Answers whether the view goes to the page of the event.
    using Listener = std::function<bool(const TablePtr& event)>;
    using PageLoader = std::function<std::optional<WebLoadError>(const std::string& url)>;

    class ScopedPageLoader : public ScopedSeam<PageLoader> {
    public:
        explicit ScopedPageLoader(PageLoader loader);
    };

    // The loop must outlive the service. The views are drawn in a layer put into `parent`.
    WebViews(Loop& loop, Group& parent);
    ~WebViews();
    WebViews(const WebViews&) = delete;
    WebViews& operator=(const WebViews&) = delete;

    // A view with no page; a listener that is empty answers true.
    WebViewPtr create(WebViewOptions options, Listener listener);
    void request(const WebViewPtr& view, const std::string& url);
    void remove(const WebViewPtr& view);

    const std::shared_ptr<Group>& layer() const;

    // The loader in force (the installed one, else the default).
    static std::optional<WebLoadError> loadPage(const std::string& url);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qk
