/*
 * Shows a web page under a header, from building the view to taking it down. `new_` builds the
 * content hidden and registers `onStart` and `onStop` as hooks of its game object; starting that
 * object creates the web view and shows the content. The close button, the back key and a failed
 * load all end in `finish`, which stops the game object and so leads to `onStop` and the caller's
 * `onClose`. The parameter table is shared with the caller and read again at each of these steps.
 */
#include "qklibrary/QKContents/QKContentWebview/QKContentWebview.hpp"

#include "platform/Error.hpp"
#include "platform/display/Images.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/native/Native.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTouchLocker.hpp"
#include "qklibrary/QKWidget/Core/ButtonBasic.hpp"

namespace qk {
namespace {

constexpr int kCancelledLoad = -999;
constexpr const char* kCloseTimer = "kWebviewCloseTimer";

// Falls back to the key itself when the translation is not a string.
std::string localised(const char* key) { return QKI18n::translate(Value(key)).stringOr(key); }

}  // namespace

// The stack is not used: closing goes through the game object, so passing none changes nothing.
std::shared_ptr<QKContentWebview> QKContentWebview::new_(const std::shared_ptr<QKContentStack>&,
                                                         const TablePtr& params) {
    if (!params) throw Error("QKContentWebview: params are required");
    std::shared_ptr<QKContentWebview> content(new QKContentWebview());
    // The caller's table is kept, not copied, so the defaults set below appear in it, and a later
    // change to `link` or `onClose` counts if made before that key is read.
    content->config_ = params;
    if (!params->get("urlRequestListener").isFunction()) {
        params->set("urlRequestListener", Function([](const Values&) -> Values { return {true}; }));
    }
    if (!params->get("onClose").isFunction()) params->set("onClose", Function::fromVoid([](const Values&) {}));

    // The closures below are stored in the content or its button, so a strong pointer would form a
    // cycle and keep the content alive for good.
    std::weak_ptr<QKContentWebview> weak = content;
    content->finishClosure_ = Function([weak](const Values&) -> Values {
        if (const auto self = weak.lock()) self->finish();
        return {true};
    });

    // The hooks take the content from their argument instead of capturing it, so this table holds
    // no reference to it.
    auto hooks = Table::make();
    hooks->set("onStart", Function::fromVoid([](const Values& a) {
                   if (const auto self = arg(a, 0).as<QKContentWebview>()) self->onStart();
               }));
    hooks->set("onStop", Function::fromVoid([](const Values& a) {
                   if (const auto self = arg(a, 0).as<QKContentWebview>()) self->onStop();
               }));
    QKGameObject::addFeaturesTo(Value(content), Value(hooks));

    const auto m = QKGlobals::screenMetrics();
    // Inserted first, so the background and the header follow it in the group.
    content->touchLocker_ = QKTouchLocker::newGlobalLocker(content, 4);
    content->insert(content->touchLocker_);
    auto background = std::make_shared<Rect>(m.screenWidth, m.screenHeight);
    background->setPosition(m.centerX, m.centerY);
    background->setFillColor(Color{0.17, 0.17, 0.17, 1});
    content->insert(background);

    content->header_ = std::make_shared<Group>();
    content->insert(content->header_);
    // Shapes are placed by their centre. With `screenTop` at -20 the centre is -20 + 22 = 2, so
    // the bar spans -20 to 24, and the web view of `onStart` begins exactly at 24.
    const double headerY = m.screenTop + kHeaderHeight / 2;
    // Invisible, it fixes the header's height.
    auto bar = std::make_shared<Rect>(m.screenWidth, kHeaderHeight);
    bar->setPosition(m.centerX, headerY);
    bar->setVisible(false);
    content->header_->insert(bar);
    const Value sheet = params->get("stylesheet");
    content->title_ = QKStyle::newText(Table::make(
        {{"style", sheet["text"]["Title"]}, {"label", params->get("title")}, {"x", m.centerX}, {"y", headerY}}));
    // The text may be null; the header then has no title and `titleText` answers null.
    if (content->title_) content->header_->insert(content->title_);
    const std::string closeImage = QKGlobals::libAssetsFolder() + "QKClose_button.png";
    content->closeButton_ = ButtonBasic::new_(Table::make(
        {{"contents", Function::fromValue([closeImage](const Values&) {
              return Value(std::static_pointer_cast<DisplayObject>(display::newImageRect(nullptr, closeImage, 44, 44)));
          })},
         {"onRelease", Function::fromVoid([weak](const Values&) {
              if (const auto self = weak.lock()) self->finish();
          })}}));
    if (content->closeButton_) {
        // Puts the button's right edge on the screen's edge: 44 wide with `screenRight` at 320, it
        // is centred at 298.
        content->closeButton_->setPosition(m.screenRight - content->closeButton_->contentWidth() / 2, headerY);
        content->header_->insert(content->closeButton_);
    }
    // Hidden until `onStart` has set everything up.
    content->setVisible(false);
    return content;
}

void QKContentWebview::onStart() {
    // The stored closure is used here and again in `onStop`, so that the removal names the same
    // function that was inserted.
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(finishClosure_);
    backKeyInserted_ = true;
    const auto m = QKGlobals::screenMetrics();
    // Without a native platform no web view is made and `webView_` stays null, but the header
    // still shows.
    if (Native* native = Native::current()) {
        // The content owns the web view, so its handler holds the content only weakly.
        std::weak_ptr<QKContentWebview> weak = std::static_pointer_cast<QKContentWebview>(shared_from_this());
        webView_ = native->webViews().create(WebViewOptions{.left = m.screenLeft,
                                                            .top = m.screenTop + kHeaderHeight,
                                                            .width = m.screenWidth,
                                                            .height = m.screenHeight - kHeaderHeight},
                                             [weak](const TablePtr& event) {
                                                 const auto self = weak.lock();
                                                 // Once the content is gone, requests are answered
                                                 // with true, as the default listener would do.
                                                 return self ? self->urlRequest(event) : true;
                                             });
        native->webViews().request(webView_, config_->get("link").stringOr(""));
    }
    setVisible(true);
}

void QKContentWebview::onStop() {
    // The flag and the null check below let a stop without a start, or a second one, pass over
    // what is not there to remove.
    if (backKeyInserted_) {
        QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(finishClosure_);
        backKeyInserted_ = false;
    }
    if (webView_) {
        if (Native* native = Native::current()) native->webViews().remove(webView_);
        // Dropped even when there is no native platform, so `vantorWebView` answers null after a
        // stop.
        webView_.reset();
    }
    setVisible(false);
    // Held for the call: onClose usually removes the content from the display.
    const auto self = shared_from_this();
    // Comes last, so the callback meets a content that is already hidden and has given up its web
    // view and back-key entry.
    const Value onClose = config_->get("onClose");
    if (onClose.isFunction()) onClose.asFunction().call(Value(self));
}

void QKContentWebview::finish() {
    // `onStop` is not called directly: stopping the game object runs it as the hook set in `new_`.
    // Without a game object nothing happens.
    if (const auto object = QKGameObject::of(Value(shared_from_this()))) object->stop();
}

bool QKContentWebview::urlRequest(const TablePtr& event) {
    const Value code = event->get("errorCode");
    // No code, or -999, goes on to the listener below; a code such as -2 takes the error branch.
    if (!code.isNil() && code != Value(kCancelledLoad)) {
        if (Native* native = Native::current()) {
            native->alerts().show(localised("QK Internet Error Title"), localised("QK Internet Error Description"),
                                  {localised("QK Generic Confirm")}, nullptr);
        }
        // The timer holds the content until it has closed it.
        const auto self = std::static_pointer_cast<QKContentWebview>(shared_from_this());
        // Closing removes the web view, so it is put off until this handler, which that view is
        // calling, has returned its answer. The timer is started even when no alert could be
        // shown.
        QKTimer::addTimerControlsToTable(Value(self))
            ->startTimer(Value(kCloseTimer), 1, Value(Function::fromVoid([self](const Values&) { self->finish(); })),
                         Value(1));
        return false;
    }
    const Value listener = config_->get("urlRequestListener");
    // Checked again because the shared table may have changed since `new_` filled in the default.
    if (!listener.isFunction()) return true;
    // Only the first value returned counts, and it is read as true or false.
    return arg(listener.asFunction()(Values{Value(shared_from_this()), Value(event)}), 0).truthy();
}

Value QKContentWebview::module() {
    // An argument that is not a table becomes null here, so `new_` raises its error about missing
    // params.
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   return Value(new_(arg(a, 0).as<QKContentStack>(),
                                                     arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr));
                               })},
                              {"finish", Function::fromVoid([](const Values& a) {
                                   if (const auto self = arg(a, 0).as<QKContentWebview>()) self->finish();
                               })},
                              {"urlRequest", Function::fromValue([](const Values& a) {
                                   const auto self = arg(a, 0).as<QKContentWebview>();
                                   const Value e = arg(a, 1);
                                   // Without a content or an event table the answer is true and no
                                   // listener is called.
                                   return Value(self && e.isTable() ? self->urlRequest(e.asTable()) : true);
                               })}}));
}

void QKContentWebview::defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModulePath, [](const std::string&) { return module(); });
}

}  // namespace qk
