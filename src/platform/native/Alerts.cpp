/*
 * Draws modal alerts from display objects and sees that each is answered at most once. An alert
 * enters through show, joins the list of open ones and is laid out by build. Button taps, keys,
 * queued script answers and direct calls then all end in Impl::answer, which closes the alert
 * before calling its listener. The last alert in the open list is the top one and the one keys act
 * on. The listeners and the frame hook refer to the shared state weakly.
 */
#include "platform/native/Alerts.hpp"

#include <algorithm>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"
#include "platform/Log.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"

namespace qk {

// The index of a click counts from 1, like the button numbers used throughout.
TablePtr AlertAnswer::toEvent() const {
    auto e = Table::make();
    e->set("name", "completion");
    e->set("action", action == Action::Clicked ? "clicked" : "cancelled");
    e->set("index", index);
    return e;
}

namespace {

constexpr double kBoxWidth = 270;
constexpr double kPadding = 14;
constexpr double kButtonHeight = 40;
const Color kDim{0, 0, 0, 0.45};
const Color kBox{0.96, 0.96, 0.96, 1};
const Color kText{0.1, 0.1, 0.12, 1};
const Color kButton{0.86, 0.87, 0.9, 1};
const Color kButtonHighlighted{0.22, 0.47, 0.86, 1};
const Color kButtonText{0.1, 0.2, 0.45, 1};
const Color kButtonTextHighlighted{1, 1, 1, 1};

Function answersTrue() {
    return Function::fromValue([](const Values&) { return Value(true); });
}

}  // namespace

// Shared ownership lets build hand out weak pointers to this object for the tap listeners. The
// open list is in the order shown, and scripted answers wait beside weak pointers, so a queued
// answer does not keep its alert alive.
struct Alerts::Impl : std::enable_shared_from_this<Alerts::Impl> {
    Loop& loop;
    Stage& stage;
    Runtime& runtime;
    std::shared_ptr<Group> layer;
    std::vector<AlertPtr> open;
    Script script;
    std::vector<std::pair<std::weak_ptr<Alert>, AlertAnswer>> scripted;
    Function keyListener;
    Loop::FrameHookId hook = 0;

    Impl(Loop& l, Stage& s, Runtime& r) : loop(l), stage(s), runtime(r) {}

    // Relies on build inserting the rectangle first and the label second into each button group,
    // since they are fetched as children 1 and 2. The highlighted number also counts from 1, hence
    // the i + 1.
    void paintButtons(Alert& a) {
        for (std::size_t i = 0; i < a.buttonViews_.size(); ++i) {
            const bool on = static_cast<int>(i) + 1 == a.highlighted_;
            auto& g = a.buttonViews_[i];
            if (auto rect = g->child(1)) rect->setFillColor(on ? kButtonHighlighted : kButton);
            if (auto label = g->child(2)) label->setFillColor(on ? kButtonTextHighlighted : kButtonText);
        }
    }

    void build(const AlertPtr& a) {
        const Screen& screen = stage.screen();
        auto view = std::make_shared<Group>();

        // The dimmed screen takes every touch, so nothing under an open alert can be reached.
        const double w = screen.actualContentWidth(), h = screen.actualContentHeight();
        auto dim = std::make_shared<Rect>(w, h);
        dim->setPosition(screen.screenOriginX() + w / 2, screen.screenOriginY() + h / 2);
        dim->setFillColor(kDim);
        dim->setHitTestable(true);
        dim->addEventListener("touch", answersTrue());
        dim->addEventListener("tap", answersTrue());
        view->insert(dim);

        const double inner = kBoxWidth - 2 * kPadding;
        TextOptions titleOptions;
        titleOptions.text = a->title_;
        titleOptions.width = inner;
        titleOptions.font = Fonts::kSystemFontBold;
        titleOptions.fontSize = 16;
        titleOptions.align = TextAlign::Center;
        auto title = std::make_shared<TextObject>(titleOptions);
        title->setFillColor(kText);

        TextOptions messageOptions;
        messageOptions.text = a->message_;
        messageOptions.width = inner;
        messageOptions.fontSize = 13;
        messageOptions.align = TextAlign::Center;
        auto message = std::make_shared<TextObject>(messageOptions);
        message->setFillColor(kText);

        // At least 1, because show puts in an "OK" button when none is given; the n - 1 and the
        // division by n below depend on that.
        const std::size_t n = a->buttons_.size();
        const bool row = n <= 2;
        // Up to two buttons share one row 40 high. Three are stacked with gaps of 6: 3 * 40 + 2 *
        // 6 = 132.
        const double buttonsHeight = row ? kButtonHeight : n * kButtonHeight + (n - 1) * 6;
        // An empty text counts as no height at all, whatever its text object measures, and is not
        // inserted below.
        const double titleH = a->title_.empty() ? 0 : title->height();
        const double messageH = a->message_.empty() ? 0 : message->height();
        // The gap of 8 appears only between two texts. A title 20 high, a message 30 high and one
        // row of buttons give 14 + 20 + 8 + 30 + 14 + 40 + 14 = 140.
        const double boxH =
            kPadding + titleH + (titleH > 0 && messageH > 0 ? 8 : 0) + messageH + kPadding + buttonsHeight + kPadding;

        const double cx = screen.contentCenterX(), cy = screen.contentCenterY();
        const double top = cy - boxH / 2;
        auto box = std::make_shared<RoundedRect>(kBoxWidth, boxH, 10);
        box->setPosition(cx, cy);
        box->setFillColor(kBox);
        box->setHitTestable(true);
        box->addEventListener("touch", answersTrue());
        view->insert(box);

        double y = top + kPadding;
        if (titleH > 0) {
            title->setPosition(cx, y + titleH / 2);
            view->insert(title);
            y += titleH + (messageH > 0 ? 8 : 0);
        }
        if (messageH > 0) {
            message->setPosition(cx, y + messageH / 2);
            view->insert(message);
            y += messageH;
        }
        y += kPadding;

        // The alert holds its view, the view its buttons, and the buttons these listeners. A
        // strong pointer back to the alert would close that circle and keep it alive.
        std::weak_ptr<Impl> self = weak_from_this();
        std::weak_ptr<Alert> weakAlert = a;
        // The inner width is 270 - 28 = 242. Two buttons get (242 - 8) / 2 = 117 each, centred
        // 62.5 left and right of the middle; a single or stacked button gets the full 242.
        const double buttonW = row ? (inner - (n - 1) * 8) / n : inner;
        for (std::size_t i = 0; i < n; ++i) {
            auto g = std::make_shared<Group>();
            const double bx = row ? cx - inner / 2 + buttonW / 2 + i * (buttonW + 8) : cx;
            const double by = row ? y + kButtonHeight / 2 : y + kButtonHeight / 2 + i * (kButtonHeight + 6);
            auto rect = std::make_shared<RoundedRect>(buttonW, kButtonHeight, 6);
            rect->setPosition(bx, by);
            g->insert(rect);
            TextOptions labelOptions;
            labelOptions.text = a->buttons_[i];
            labelOptions.fontSize = 14;
            labelOptions.font = Fonts::kSystemFontBold;
            auto label = std::make_shared<TextObject>(labelOptions);
            label->setPosition(bx, by);
            // A long label is shrunk to fit its button.
            if (label->width() > buttonW - 8 && label->width() > 0) {
                // Both axes shrink alike, so the letters keep their shape. On a button 117 wide, a
                // label 218 wide is scaled by 109 / 218 = 0.5.
                const double s = (buttonW - 8) / label->width();
                label->setXScale(s);
                label->setYScale(s);
            }
            g->insert(label);
            const int number = static_cast<int>(i) + 1;
            rect->addEventListener("touch", answersTrue());
            rect->addEventListener("tap", Function::fromValue([self, weakAlert, number](const Values&) {
                                       auto impl = self.lock();
                                       auto alert = weakAlert.lock();
                                       if (impl && alert) impl->answer(alert, AlertAnswer::clicked(number));
                                       return Value(true);
                                   }));
            view->insert(g);
            // Kept in the order of the labels, so that position i is button i + 1 for
            // paintButtons.
            a->buttonViews_.push_back(g);
        }
        a->view_ = view;
        // The rectangles and labels have no colours of their own until this call, which needs the
        // button list to be filled.
        paintButtons(*a);
        layer->insert(view);
        // Brings this alert above siblings that were added to the parent since the layer was last
        // raised.
        layer->toFront();
    }

    // Answers false, changing nothing, for a null or closed alert or a button number out of range,
    // so a wrong number leaves the alert open for another try.
    bool answer(const AlertPtr& a, AlertAnswer answer) {
        if (!a || !a->open_) return false;
        if (answer.action == AlertAnswer::Action::Clicked &&
            (answer.index < 1 || answer.index > static_cast<int>(a->buttons_.size()))) {
            return false;
        }
        // Closed first, so that any further answer to the same alert is turned away, including one
        // given by its own listener.
        a->open_ = false;
        std::erase(open, a);
        if (a->view_) a->view_->removeSelf();
        a->view_.reset();
        a->buttonViews_.clear();
        // The listener is moved out and called last, when the alert is already off the list and
        // the screen. It can therefore show another alert, and whatever it captured is released
        // once this call ends.
        auto listener = std::move(a->listener_);
        a->listener_ = nullptr;
        if (listener) runGuarded([&] { listener(answer); });
        return true;
    }

    // Keys go to the top alert while one is open; every key event is then taken.
    bool onKey(const TablePtr& event) {
        if (open.empty()) return false;
        // A copy, not a reference into the list: answer erases the alert from that list while
        // still using the pointer.
        AlertPtr a = open.back();
        // Only the release acts, so one press gives one answer; the other phases are still
        // swallowed.
        if (event->get("phase") != Value("up")) return true;
        const std::string key = event->get("keyName").stringOr("");
        const int n = static_cast<int>(a->buttons_.size());
        if (key == "back") {
            answer(a, AlertAnswer::cancelled());
        } else if (key == "enter" || key == "return" || key == "space") {
            answer(a, AlertAnswer::clicked(a->highlighted_));
        } else if (key.size() == 1 && key[0] >= '1' && key[0] <= '9') {
            // Digit 3 on an alert with two buttons is refused by answer, and the alert stays open.
            answer(a, AlertAnswer::clicked(key[0] - '0'));
        } else if (key == "left" || key == "up") {
            // The highlight wraps at both ends: with three buttons, left from 1 goes to 3 and
            // right from 3 goes to 1.
            a->highlighted_ = a->highlighted_ > 1 ? a->highlighted_ - 1 : n;
            paintButtons(*a);
        } else if (key == "right" || key == "down" || key == "tab") {
            a->highlighted_ = a->highlighted_ < n ? a->highlighted_ + 1 : 1;
            paintButtons(*a);
        }
        return true;
    }

    void frame() {
        // The queue is emptied before any answer is given, because a listener may show a new alert
        // whose scripted answer is then queued. That one waits for the next frame instead of
        // changing the list being walked.
        auto due = std::move(scripted);
        scripted.clear();
        for (auto& [weak, ans] : due) {
            if (auto a = weak.lock()) {
                if (ans.action == AlertAnswer::Action::Cancelled) answer(a, ans);
                else if (!answer(a, ans)) logWarning("Alerts: the script answered a button the alert does not have");
            }
        }
    }
};

Alerts::Alerts(Loop& loop, Stage& stage, Runtime& runtime, Group* parent)
    : impl_(std::make_shared<Impl>(loop, stage, runtime)) {
    Impl& s = *impl_;
    s.layer = std::make_shared<Group>();
    (parent ? *parent : static_cast<Group&>(stage)).insert(s.layer);
    std::weak_ptr<Impl> weak = impl_;
    // Returns true only when an open alert took the key; otherwise nothing is returned.
    s.keyListener = Function([weak](const Values& args) -> Values {
        auto impl = weak.lock();
        const Value& e = arg(args, 0);
        if (!impl || !e.isTable()) return {};
        return impl->onKey(e.asTable()) ? values(true) : Values{};
    });
    runtime.addEventListener("key", s.keyListener);
    // Frames matter only while scripted answers wait.
    s.hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->frame();
        },
        [weak] {
            auto impl = weak.lock();
            return impl && !impl->scripted.empty();
        });
}

// The key listener is kept as a field so the same function can be removed here. Alerts still open
// are not answered: their listeners are not called, and their views leave with the layer.
Alerts::~Alerts() {
    impl_->runtime.removeEventListener("key", impl_->keyListener);
    impl_->loop.removeFrameHook(impl_->hook);
    if (impl_->layer) impl_->layer->removeSelf();
}

AlertPtr Alerts::show(std::string title, std::string message, std::vector<std::string> buttons, Listener listener) {
    auto a = std::make_shared<Alert>();
    a->title_ = std::move(title);
    a->message_ = std::move(message);
    a->buttons_ = buttons.empty() ? std::vector<std::string>{"OK"} : std::move(buttons);
    a->listener_ = std::move(listener);
    impl_->open.push_back(a);
    impl_->build(a);
    std::string labels;
    for (const auto& b : a->buttons_) labels += (labels.empty() ? "" : " | ") + b;
    logInfo("Alert: " + a->title_ + " - " + a->message_ + " [" + labels + "]");
    if (impl_->script) {
        // A copy, so the running script stays intact even if it calls setScript.
        Script script = impl_->script;
        std::optional<AlertAnswer> planned;
        runGuarded([&] { planned = script(*a); });
        // Queued for a frame rather than given now, so the caller has the alert in hand before its
        // listener runs. Without a planned answer the alert waits for the user.
        if (planned) impl_->scripted.emplace_back(a, *planned);
    }
    return a;
}

// Checks all four arguments before anything is shown, so a wrong type raises an error and opens no
// alert. Nil is accepted for each: empty texts, the default button or no listener.
Value Alerts::showAlert(const Value& title, const Value& message, const Value& buttons, const Value& listener) {
    auto text = [](const Value& v, const char* what, int position) -> std::string {
        if (v.isNil()) return {};
        if (v.isString() || v.isNumber()) return v.isString() ? v.asString() : v.toString();
        throw badArgumentType(position, "showAlert", what, v);
    };
    std::string t = text(title, "string", 1);
    std::string m = text(message, "string", 2);
    std::vector<std::string> labels;
    if (buttons.isTable()) {
        for (const Value& b : buttons.asTable()->listValues()) {
            // Other entries are skipped and do not count in the numbering: "A", true, "B" gives
            // two buttons, and "B" answers with index 2.
            if (b.isString() || b.isNumber()) labels.push_back(b.isString() ? b.asString() : b.toString());
        }
    } else if (!buttons.isNil()) {
        throw badArgumentType(3, "showAlert", "table", buttons);
    }
    if (!listener.isNil() && !listener.isFunction()) {
        throw badArgumentType(4, "showAlert", "function", listener);
    }
    Listener l;
    if (listener.isFunction()) {
        Function fn = listener.asFunction();
        // The function is captured by value, since the alert may be answered long after this call
        // has returned.
        l = [fn](const AlertAnswer& a) { fn.call(a.toEvent()); };
    }
    return Value(show(std::move(t), std::move(m), std::move(labels), std::move(l)));
}

// The index counts from 1; the result tells whether this call closed the alert.
bool Alerts::answer(const AlertPtr& alert, int index) { return impl_->answer(alert, AlertAnswer::clicked(index)); }
bool Alerts::cancel(const AlertPtr& alert) { return impl_->answer(alert, AlertAnswer::cancelled()); }
bool Alerts::cancel(const Value& alert) { return cancel(alert.as<Alert>()); }

// Returns a copy, so a caller can answer alerts while walking through it.
std::vector<AlertPtr> Alerts::openAlerts() const { return impl_->open; }
AlertPtr Alerts::top() const { return impl_->open.empty() ? nullptr : impl_->open.back(); }
void Alerts::setScript(Script script) { impl_->script = std::move(script); }
const std::shared_ptr<Group>& Alerts::layer() const { return impl_->layer; }

}  // namespace qk
