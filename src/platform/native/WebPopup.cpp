/*
 * Draws a web popup as a titled panel that names an address, and asks a listener before an address
 * is taken. Both forms of `show` end in `Impl::load`, as does `navigate`: it asks first, then
 * stores the address and redraws, or closes the popup on a refusal. A non-null `view` marks the
 * popup as showing, so `navigate`, `cancel` and `isVisible` test it. The options kept by `show`
 * serve later `navigate` calls too.
 */
#include "platform/native/WebPopup.hpp"

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"

namespace qk {

namespace {
const Color kPanel{1, 1, 1, 1};
const Color kFrame{0.55, 0.57, 0.62, 1};
const Color kHeader{0.9, 0.91, 0.94, 1};
const Color kText{0.1, 0.1, 0.12, 1};
const Color kAddress{0.1, 0.3, 0.7, 1};
constexpr double kHeaderHeight = 26;
}  // namespace

// `layer` is a plain pointer that is not owned, so the group must stay alive while the popup can
// draw. `view` and `address` are set together by `load` and cleared together by `close`.
struct WebPopup::Impl {
    Stage& stage;
    Group* layer;
    WebPopupOptions options;
    std::optional<std::string> address;
    std::shared_ptr<Group> view;

    Impl(Stage& s, Group* l) : stage(s), layer(l) {}

    // False when the listener refused the address.
    bool ask(const std::string& url) {
        if (!options.urlRequest) return true;
        // Copied because the listener could call `show`, which replaces `options` and with it the
        // function being run.
        const Function listener = options.urlRequest;
        bool allowed = true;
        runGuarded([&] {
            const Values result = listener({Value(Table::make({{"name", "urlRequest"}, {"url", url}}))});
            allowed = !(!result.empty() && result.front() == Value(false));
        });
        return allowed;
    }

    void close() {
        if (view) view->removeSelf();
        view.reset();
        address.reset();
    }

    void draw() {
        if (view) view->removeSelf();
        view = std::make_shared<Group>();
        // Zero or negative sizes become 1. Shapes are placed by their centre: x 10 and width 320
        // put it at 170.
        const double w = std::max(1.0, options.width), h = std::max(1.0, options.height);
        const double cx = options.x + w / 2, cy = options.y + h / 2;
        auto panel = std::make_shared<Rect>(w, h);
        panel->setPosition(cx, cy);
        panel->setFillColor(options.hasBackground ? kPanel : Color{1, 1, 1, 0});
        panel->setStrokeColor(kFrame);
        panel->setStrokeWidth(1);
        // The page takes the touches that fall on it.
        panel->setHitTestable(true);
        panel->addEventListener("touch", Function::fromValue([](const Values&) { return Value(true); }));
        panel->addEventListener("tap", Function::fromValue([](const Values&) { return Value(true); }));
        view->insert(panel);
        // On a popup lower than 26 the header shrinks to fit: a height of 20 gives a header 20
        // high, centred 10 below the top.
        auto header = std::make_shared<Rect>(w, std::min(kHeaderHeight, h));
        header->setPosition(cx, options.y + std::min(kHeaderHeight, h) / 2);
        header->setFillColor(kHeader);
        view->insert(header);

        TextOptions titleOptions;
        titleOptions.text = "Web page";
        titleOptions.fontSize = 12;
        titleOptions.font = Fonts::kSystemFontBold;
        auto title = std::make_shared<TextObject>(titleOptions);
        title->setFillColor(kText);
        title->setPosition(cx, options.y + std::min(kHeaderHeight, h) / 2);
        view->insert(title);

        TextOptions addressOptions;
        addressOptions.text = options.baseDir.empty() ? *address : *address + " (in " + options.baseDir + ")";
        addressOptions.fontSize = 12;
        addressOptions.width = std::max(1.0, w - 16);
        addressOptions.align = TextAlign::Center;
        auto text = std::make_shared<TextObject>(addressOptions);
        text->setFillColor(kAddress);
        // Half the header's height below the panel's centre, which is the middle of the space
        // under the header: with y 0 and height 480, 240 + 13 = 253, midway between 26 and 480.
        text->setPosition(cx, cy + kHeaderHeight / 2);
        view->insert(text);

        if (layer) layer->insert(view);
        else stage.insert(view);
    }

    bool load(const std::string& url) {
        if (!ask(url)) {
            logInfo("WebPopup: the listener stopped '" + url + "'");
            // A refusal also takes down the page shown before, so a refused `navigate` ends the
            // popup.
            close();
            return false;
        }
        // `draw` dereferences `address`, so it has to be set first.
        address = url;
        draw();
        return true;
    }
};

WebPopup::WebPopup(Stage& stage, Group* layer) : impl_(std::make_unique<Impl>(stage, layer)) {}

WebPopup::~WebPopup() { impl_->close(); }

bool WebPopup::show(const std::string& url, WebPopupOptions options) {
    // The old popup goes before the new listener is asked, so it is gone even when the new address
    // is refused.
    impl_->close();
    impl_->options = std::move(options);
    return impl_->load(url);
}

bool WebPopup::show(const Values& a) {
    const Screen& screen = impl_->stage.screen();
    WebPopupOptions o;
    o.x = screen.screenOriginX();
    o.y = screen.screenOriginY();
    o.width = screen.actualContentWidth();
    o.height = screen.actualContentHeight();
    std::size_t urlAt = 0;
    // A number in first place selects the long form, where the url is the fifth argument (index
    // 4); otherwise the url comes first and the popup takes the actual content area set above.
    if (arg(a, 0).isNumber()) {
        const OptionReader read("showWebPopup", Value());
        o.x = read.numberOf(arg(a, 0), "x");
        o.y = read.numberOf(arg(a, 1), "y");
        o.width = read.numberOf(arg(a, 2), "width");
        o.height = read.numberOf(arg(a, 3), "height");
        urlAt = 4;
    }
    const Value& url = arg(a, urlAt);
    if (!url.isString()) throw badArgumentType(urlAt == 0 ? 1 : 5, "showWebPopup", "string", url);
    const OptionReader read("showWebPopup", arg(a, urlAt + 1));
    if (const Value base = read.get("baseUrl"); base.isString()) o.baseDir = base.asString();
    else if (base.isObject()) o.baseDir = base.toString();
    const Value listener = read.get("urlRequest");
    if (!listener.isNil() && !listener.isFunction())
        throw Error("showWebPopup: `urlRequest` must be a function, got " + listener.toString());
    if (listener.isFunction()) o.urlRequest = listener.asFunction();
    o.hasBackground = read.flag("hasBackground", true);
    return show(url.asString(), std::move(o));
}

bool WebPopup::navigate(const std::string& url) {
    if (!impl_->view) return false;
    return impl_->load(url);
}

bool WebPopup::cancel() {
    if (!impl_->view) return false;
    impl_->close();
    return true;
}

bool WebPopup::isVisible() const { return impl_->view != nullptr; }
std::optional<std::string> WebPopup::address() const { return impl_->address; }
const std::shared_ptr<Group>& WebPopup::view() const { return impl_->view; }

}  // namespace qk
