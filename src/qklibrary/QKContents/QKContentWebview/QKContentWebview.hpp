#pragma once

// One web page full screen under a 44-unit header (a title and a close button). It has the content
// form (`new_` (stack, params), start and stop hooks, `finish`) but is used without a stack: its
// maker builds it with no stack, puts it on the display, starts it, and removes it in `onClose`.
//
// Parameters (required; they become `config`, missing keys filled in place): `title`, `link` (the
// address requested on start), `stylesheet` (must hold `Title` of `text`), `urlRequestListener`
// (called (content, event) for each URL-request event without an error; its answer goes back to the
// web view: false keeps it on its page; by default true), `onClose` (called (content) on stop).
//
// Start: the close action goes on top of the back-key stack, the platform web view is made at
// (screenLeft, screenTop + 44), screenWidth x (screenHeight - 44), anchored top left, and requests
// `link`; then the content shows. Stop: the back-key entry and the web view go, the content hides
// and `onClose` is called. It never removes itself from the display nor pops itself from a stack.
//
// A load error other than -999 (a load the next one cancelled) shows the alert "QK Internet Error
// Title" / "QK Internet Error Description" / "QK Generic Confirm" (localised) and stops the content
// 1 ms later through a keyed timer of its own, which holds it until then; the listener does not
// hear that event.

#include <memory>
#include <string>

#include "platform/Subscription.hpp"
#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/native/WebViews.hpp"

namespace qk {

class QKContentStack;

class QKContentWebview : public Group {
public:
    static constexpr const char* kModulePath = "QKContents.QKContentWebview.QKContentWebview";
    static constexpr double kHeaderHeight = 44;

    // Raises "QKContentWebview: params are required" without a table.
    static std::shared_ptr<QKContentWebview> new_(const std::shared_ptr<QKContentStack>& stack, const TablePtr& params);
    static Value module();
    static void defineModule(const std::string& libPath);

    std::string typeName() const override { return "QKContentWebview"; }

    const TablePtr& config() const { return config_; }
    const GroupPtr& header() const { return header_; }
    const DisplayObjectPtr& titleText() const { return title_; }
    const GroupPtr& closeButton() const { return closeButton_; }
    const DisplayObjectPtr& touchLocker() const { return touchLocker_; }
    // The platform web view while started.
    const WebViewPtr& vantorWebView() const { return webView_; }
    // The function with no arguments that finishes this content (the close button's and the back
    // key's action).
    const Function& finishClosure() const { return finishClosure_; }

    void finish();
    // The handler of the web view's URL-request events; answers the answer handed back.
    bool urlRequest(const TablePtr& event);

private:
    QKContentWebview() = default;
    void onStart();
    void onStop();

    TablePtr config_;
    GroupPtr header_;
    GroupPtr closeButton_;
    DisplayObjectPtr title_;
    DisplayObjectPtr touchLocker_;
    WebViewPtr webView_;
    Function finishClosure_;
    bool backKeyInserted_ = false;
};

}  // namespace qk
