/*
 * Builds a small group of one or two texts and drives its float-away tween through slots attached
 * to the group itself. The playback methods look those slots up from the label each time, so no
 * tween handle is stored here. The state that playback shares is the pending callback: `play` sets
 * it, and both the natural end of the tween and `stop` go through `onCompleteAnimation`, which
 * uses it up.
 */
#include "qklibrary/QKAnimatedLabel.hpp"

#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTransitionImproved.hpp"

namespace qk {

QKAnimatedLabelPtr QKAnimatedLabel::new_(const TablePtr& options) {
    const auto& screen = QKStyle::screenAtLoad();
    const TablePtr opts =
        QKStyle::fillDefaults(options, Table::make({{"label", ""},
                                                    {"defaultStyle", 1},
                                                    {"shadowOffset", Value(Table::make({{"x", -1}, {"y", 1}}))},
                                                    {"x", screen.centerX},
                                                    {"y", screen.centerY}}));
    auto label = std::make_shared<QKAnimatedLabel>();
    if (!opts->get("shadowStyle").isNil()) {
        label->shadow_ =
            QKStyle::newText(Table::make({{"style", opts->get("shadowStyle")}, {"label", opts->get("label")}}));
        label->shadow_->setPosition(opts->get("shadowOffset")["x"].numberOr(-1),
                                    opts->get("shadowOffset")["y"].numberOr(1));
        // Inserted before the text, so the text is drawn over it.
        label->insert(label->shadow_);
    }
    label->text_ = QKStyle::newText(Table::make({{"style", opts->get("defaultStyle")}, {"label", opts->get("label")}}));
    label->text_->setPosition(0, 0);
    label->insert(label->text_);
    label->setAnchorChildren(true);
    label->setPosition(opts->get("x").numberOr(0), opts->get("y").numberOr(0));
    // The slots that the playback methods look up are put on the label here; without them each
    // method skips its work on the slots.
    QKTransitionImproved::addImprovedTransitionControlsToTable(Value(std::static_pointer_cast<DisplayObject>(label)));
    return label;
}

void QKAnimatedLabel::play(const Function& callback) {
    // Replaces a callback still waiting from an earlier `play`, which then does not run.
    callback_ = callback;
    const Value self = Value(this->self());
    // Held weakly so that the completion closure does not keep the label alive; if the label is
    // gone by then, nothing runs.
    std::weak_ptr<DisplayObject> weak = this->self();
    // The target is taken from the present position: a label at y 300 rises to 280, and as nothing
    // here moves it back, a further `play` aims at 260.
    auto params = Table::make({{"time", 500},
                               {"transition", "inQuad"},
                               {"y", y() - 20},
                               {"xScale", 1.2},
                               {"yScale", 1.2},
                               {"alpha", 0},
                               {"onComplete", Function::fromVoid([weak](const Values&) {
                                    if (auto o = std::static_pointer_cast<QKAnimatedLabel>(weak.lock()))
                                        o->onCompleteAnimation();
                                })}});
    auto tween = QKTransitionImproved::to(self, params);
    if (auto slots = QKTransitionImproved::slots(self)) slots->startTransition(tween);
}

void QKAnimatedLabel::pause() {
    if (auto slots = QKTransitionImproved::slots(Value(self()))) slots->pauseAllTransitions();
}

void QKAnimatedLabel::resume() {
    if (auto slots = QKTransitionImproved::slots(Value(self()))) slots->resumeAllTransitions();
}

void QKAnimatedLabel::stop() {
    if (auto slots = QKTransitionImproved::slots(Value(self()))) slots->cancelAllTransitions();
    // After a finished run the callback is already empty, so a late `stop` does not run it twice.
    onCompleteAnimation();
}

void QKAnimatedLabel::onCompleteAnimation() {
    const Function callback = std::move(callback_);
    // Emptied before the call, so that a callback which calls `play` again keeps the new callback
    // it stores.
    callback_ = Function();
    if (callback) callback({Value(self())});
}

namespace QKAnimatedLabelModule {

Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(QKAnimatedLabel::new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKAnimatedLabel::kModuleName,
                                   [](const std::string&) { return makeModule(); });
}

}  // namespace QKAnimatedLabelModule
}  // namespace qk
