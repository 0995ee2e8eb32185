/*
 * Shows web views as drawn panels and runs their loads through the loop. `request` records the
 * address and schedules a 0 ms call; that call asks `loadPage` for the outcome and passes it to
 * `finish`, which tells the listener and then moves the view to the new page if it may. The load
 * number `load_` goes up when a load finishes or its view is removed, which lets a scheduled call
 * notice that it is stale. State lives in a shared `Impl` so that scheduled calls can hold it
 * weakly.
 */
#include "platform/native/WebViews.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

constexpr int kCancelled = -999;
constexpr int kUnsupportedUrl = -1002;

// The slot is a function static, so it is built on first use and a guard created during static
// initialisation finds it ready. An empty slot means the default rule in `defaultLoad`.
WebViews::PageLoader& installedLoader() {
    static WebViews::PageLoader loader;
    return loader;
}

bool hasScheme(const std::string& url, const char* scheme) {
    const std::string s(scheme);
    if (url.size() < s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != s[i]) return false;
    }
    return true;
}

// The stand-in shows every address a browser would open.
std::optional<WebLoadError> defaultLoad(const std::string& url) {
    if (hasScheme(url, "http://") || hasScheme(url, "https://") || hasScheme(url, "file://")) return std::nullopt;
    return WebLoadError{kUnsupportedUrl, "unsupported URL"};
}

TablePtr requestEvent(const std::string& url, const std::optional<WebLoadError>& error) {
    auto e = Table::make();
    e->set("name", "urlRequest");
    e->set("url", url);
    e->set("type", "other");
    if (error) {
        e->set("errorCode", error->code);
        e->set("errorMessage", error->message);
    }
    return e;
}

}  // namespace

WebViews::ScopedPageLoader::ScopedPageLoader(PageLoader loader) : ScopedSeam(installedLoader(), std::move(loader)) {}

std::optional<WebLoadError> WebViews::loadPage(const std::string& url) {
    const PageLoader& loader = installedLoader();
    return loader ? loader(url) : defaultLoad(url);
}

struct WebViews::Impl : std::enable_shared_from_this<WebViews::Impl> {
    Loop& loop;
    std::shared_ptr<Group> layer;
    std::vector<WebViewPtr> views;

    explicit Impl(Loop& l) : loop(l) {}

    // Needs `options_` to be set, and creates the address text before calling `redraw`, which
    // returns early without one.
    void build(const WebViewPtr& view) {
        const WebViewOptions& o = view->options_;
        view->view_ = std::make_shared<Group>();
        auto panel = std::make_shared<Rect>(o.width, o.height);
        panel->setPosition(o.left + o.width / 2, o.top + o.height / 2);
        panel->setFillColor(Color{0.93, 0.93, 0.93, 1});
        panel->setStrokeColor(Color{0.55, 0.55, 0.55, 1});
        panel->setStrokeWidth(1);
        view->view_->insert(panel);
        TextOptions t;
        t.width = std::max(0.0, o.width - 16);
        t.fontSize = 12;
        t.align = TextAlign::Center;
        auto heading = std::make_shared<TextObject>(TextOptions{.text = "Web page (no browser here)", .fontSize = 11});
        heading->setFillColor(Color{0.4, 0.4, 0.4, 1});
        heading->setPosition(o.left + o.width / 2, o.top + 20);
        view->view_->insert(heading);
        view->address_ = std::make_shared<TextObject>(t);
        view->address_->setFillColor(Color{0.1, 0.2, 0.6, 1});
        view->address_->setPosition(o.left + o.width / 2, o.top + o.height / 2);
        view->view_->insert(view->address_);
        layer->insert(view->view_);
        redraw(view);
    }

    static void redraw(const WebViewPtr& view) {
        if (!view->address_) return;
        std::string shown = view->url_.empty() ? std::string("(no page)") : view->url_;
        if (!view->loading_.empty()) shown += "\nloading " + view->loading_;
        view->address_->setText(shown);
    }

    // Sends the one event of the load under way; the listener may request again or remove the view.
    void finish(const WebViewPtr& view, const std::optional<WebLoadError>& error) {
        // Emptied and counted before the listener runs, so a request made from inside the listener
        // finds no load under way and starts afresh instead of cancelling this one.
        const std::string url = std::exchange(view->loading_, std::string());
        ++view->load_;
        // Copied because `remove`, called from the listener, clears `listener_` while it is
        // running.
        const auto listener = view->listener_;
        // `go` starts true, so a view without a listener accepts a page that loads.
        bool go = true;
        if (listener) {
            runGuarded([&] { go = listener(requestEvent(url, error)); });
        }
        if (view->removed_) return;
        if (!error && go) view->url_ = url;
        redraw(view);
    }

    void request(const WebViewPtr& view, const std::string& url) {
        if (!view->loading_.empty() || view->pending_) {
            // Cleared before `finish`, so that the listener called there does not see this load as
            // still pending.
            view->pending_ = false;
            finish(view, WebLoadError{kCancelled, "cancelled"});
            if (view->removed_) return;
        }
        view->loading_ = url;
        view->pending_ = true;
        const std::uint64_t load = view->load_;
        redraw(view);
        // Weak references keep a scheduled call from prolonging the life of a view or of the
        // service; if either is gone, the call does nothing.
        std::weak_ptr<WebView> weak = view;
        std::weak_ptr<Impl> self = weak_from_this();
        loop.performWithDelayBase(0, Function::fromVoid([weak, self, load](const Values&) {
                                      const auto v = weak.lock();
                                      const auto impl = self.lock();
                                      // A view removed or a load cancelled since: that load has sent its event already.
                                      if (!v || !impl || v->removed_ || v->load_ != load || !v->pending_) return;
                                      v->pending_ = false;
                                      impl->finish(v, WebViews::loadPage(v->loading_));
                                  }));
    }
};

WebViews::WebViews(Loop& loop, Group& parent) : impl_(std::make_shared<Impl>(loop)) {
    impl_->layer = std::make_shared<Group>();
    parent.insert(impl_->layer);
}

WebViews::~WebViews() {
    // `remove` erases from `views`, so the loop runs over a copy.
    for (const auto& view : std::vector<WebViewPtr>(impl_->views)) remove(view);
    if (impl_->layer) impl_->layer->removeSelf();
}

WebViewPtr WebViews::create(WebViewOptions options, Listener listener) {
    auto view = std::make_shared<WebView>();
    view->options_ = options;
    view->listener_ = std::move(listener);
    impl_->views.push_back(view);
    impl_->build(view);
    return view;
}

void WebViews::request(const WebViewPtr& view, const std::string& url) {
    if (!view || view->removed_) return;
    impl_->request(view, url);
}

void WebViews::remove(const WebViewPtr& view) {
    if (!view || view->removed_) return;
    view->removed_ = true;
    view->pending_ = false;
    view->loading_.clear();
    ++view->load_;
    std::erase(impl_->views, view);
    if (view->view_) view->view_->removeSelf();
    view->view_.reset();
    view->address_.reset();
    // Lets go of whatever the listener captured, which may include the view itself.
    view->listener_ = nullptr;
}

const std::shared_ptr<Group>& WebViews::layer() const { return impl_->layer; }

}  // namespace qk
