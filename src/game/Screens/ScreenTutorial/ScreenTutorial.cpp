/*
 * Runs the tutorial as a small state machine fed by a queue of inputs. A touch that begins becomes
 * a "next" input; input() queues it, drainInputs() takes it off, and exitState() and enterState()
 * swap the page. The flag entering_ guards against nesting: input arriving while a state is being
 * entered stays queued, and enterState() drains it at its end. Passing the last page stores the
 * shown flag and then runs the callback or closes the overlay. createScene resets this state,
 * because the same scene object can get a new view.
 */
#include "game/Screens/ScreenTutorial/ScreenTutorial.hpp"

#include <cstdio>

#include "game/QKConfig/QKAudioConfig.hpp"
#include "game/Screens/GeneralStyleSheet.hpp"
#include "game/Screens/TextStyle.hpp"
#include "platform/display/TextObject.hpp"
#include "qklibrary/QKAds/QKAds.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKSettingsFile.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStylePanels.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk::game {
namespace {

// Uses the bound global when it is a table and otherwise loads the module; the answer may still
// not be a table.
Value audioConfig() {
    Value config = QKGlobals::get("QKAudioConfig");
    if (!config.isTable()) config = QKRequire::globalRequire(QKGlobals::libConfigPath() + QKAudioConfig::kModuleName);
    return config;
}

void playClick() {
    const Value config = audioConfig();
    if (const Value s = config.isTable() ? config["sounds"][QKAudioConfig::kSFXButton1] : Value(); !s.isNil())
        QKAudio::playSound(s);
}

std::string counter(int page, int pages) {
    char text[32];
    // Two ints of at most 11 characters, the slash and the terminator need 24 bytes, so 32 always
    // hold the text.
    std::snprintf(text, sizeof text, "%d/%d", page, pages);
    return text;
}

}  // namespace

std::shared_ptr<ScreenTutorial> ScreenTutorial::create() {
    return std::shared_ptr<ScreenTutorial>(new ScreenTutorial());
}

void ScreenTutorial::defineModule() {
    QKRequire::define(kModuleName, [](const std::string&) {
        const Value config = audioConfig();
        if (config.isTable()) QKAudio::loadSoundGroup(config["groups"][QKAudioConfig::kGeneralSoundGroup]);
        QKGlobals::set("kInputNext", Value(kInputNext));
        QKGlobals::set("kInputPrevious", Value(kInputPrevious));
        return Value(create());
    });
}

void ScreenTutorial::createScene(const TablePtr& event) {
    const Value params = event ? event->get("params") : Value();
    // Anything but a function is dropped to nil, so the last state needs a single test to choose
    // between calling it and closing.
    callback_ = params.isTable() && params["callback"].isFunction() ? params["callback"] : Value();

    const auto self = std::static_pointer_cast<ScreenTutorial>(shared_from_this());
    const std::weak_ptr<ScreenTutorial> weak = self;
    // Passes on touchEvent's answer, so phases it declines are not taken; a scene that is gone
    // declines as well.
    touchEventClosure_ = Function([weak](const Values& a) -> Values {
        const auto s = weak.lock();
        return {Value(s && s->touchEvent(arg(a, 0)))};
    });
    backButtonEventClosure_ = Function([weak](const Values&) -> Values {
        if (const auto s = weak.lock()) s->backButtonEvent();
        return {Value(true)};
    });
    // The scene is one per run: a fresh view starts from nothing.
    state_ = 0;
    inputs_.clear();
    entering_ = false;
    currentTutorial_ = nullptr;
    // A swallower left over from an earlier close would make disableUI return at once and leave
    // the new view without one.
    touchSwallower_ = nullptr;

    const TablePtr sheet = GeneralStyleSheet::get();
    // Without a usable list the table is empty and pages_ is 0; enterState(1) then goes straight
    // to the end branch.
    pageStyles_ = sheet && sheet->get("tutorial").isTable() ? sheet->get("tutorial").asTable() : Table::make();
    pages_ = static_cast<int>(pageStyles_->length());

    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    if (const auto dimmer =
            QKStyle::newBackground(Table::make({{"style", Value(GeneralStyleSheet::style("background", Value(2)))}}))
                .as<DisplayObject>()) {
        dimmer->setPosition(m.centerX, m.centerY);
        view()->insert(dimmer);
    }
    box_ = QKStyle::newBox(Table::make({{"style", Value(GeneralStyleSheet::style("box", Value(1)))},
                                        {"width", kBoxWidth},
                                        {"height", kBoxHeight},
                                        {"x", m.centerX},
                                        {"y", m.centerY}}));
    view()->insert(box_);
    label_ = QKStyle::newText(Table::make({{"style", Value(TextStyle::style(Value(3)))},
                                           {"label", "1/" + std::to_string(pages_)},
                                           {"x", m.centerX},
                                           {"y", m.centerY + kBoxHeight / 2 - 46}}));
    view()->insert(label_);
    // Comes last because entering a page updates the label and lays its image over the box.
    enterState(1);
}

void ScreenTutorial::willEnterScene(const TablePtr&) { QKAds::hideBanner(); }

void ScreenTutorial::enterScene(const TablePtr&) {
    // Attached on entering and dropped in exitScene, so touches advance pages only between those
    // two events.
    touch_ = view()->listen("touch", touchEventClosure_);
    backKey_ = QKBackKeyListeners::getSharedInstance()->insert(backButtonEventClosure_, 1);
}

void ScreenTutorial::exitScene(const TablePtr&) {
    touch_.reset();
    backKey_.reset();
    QKAds::setBannerAnchorPoint(QKAds::anchorNamed("bottomCenter"));
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    QKAds::setBannerPosition(m.centerX, m.screenBottom);
    QKAds::showBanner();
}

bool ScreenTutorial::touchEvent(const Value& event) {
    if (!event.isTable() || event["phase"] != Value("began")) return false;
    playClick();
    input(kInputNext);
    return true;
}

void ScreenTutorial::input(const std::string& name) {
    // Queued even when idle, so both cases take the same path and inputs keep their order.
    inputs_.push_back(name);
    if (!entering_) drainInputs();
}

void ScreenTutorial::drainInputs() {
    // Held: the end may close the overlay.
    const auto self = std::static_pointer_cast<ScreenTutorial>(shared_from_this());
    while (!inputs_.empty() && !entering_) {
        const std::string name = inputs_.front();
        inputs_.pop_front();
        // Unknown names are dropped, as is anything after the end. With 3 pages, "next" in state 3
        // leads to state 4; a further "next" is taken off the queue and ignored.
        if (name != kInputNext || state_ < 1 || state_ > pages_) continue;
        const int from = state_;
        exitState(from);
        enterState(from + 1);
    }
}

void ScreenTutorial::exitState(int state) {
    // A page whose image could not be made leaves nothing to remove.
    if (state >= 1 && state <= pages_ && currentTutorial_) {
        currentTutorial_->removeSelf();
        currentTutorial_ = nullptr;
    }
}

void ScreenTutorial::enterState(int state) {
    // Raised before any page work, so an input caused by that work waits instead of changing the
    // state midway.
    entering_ = true;
    state_ = state;
    if (state <= pages_) {
        const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
        currentTutorial_ = QKStyle::newImage(pageStyles_->get(state)).as<DisplayObject>();
        if (currentTutorial_) {
            currentTutorial_->setPosition(m.centerX, m.centerY);
            view()->insert(currentTutorial_);
        }
        if (const auto text = std::dynamic_pointer_cast<TextObject>(label_)) text->setText(counter(state, pages_));
        entering_ = false;
    } else {
        QKSettingsFile::write(kDidShowTutorialKey, Value(true));
        // Lowered before the callback, which may feed inputs itself; these are drained at once and
        // dropped, since state_ is already past the last page.
        entering_ = false;
        if (callback_.isFunction()) callback_.asFunction()({});
        else backButtonEvent();
    }
    // This may nest inside a running drainInputs. The inner call empties the queue, and the outer
    // loop then finds nothing left and stops.
    if (!inputs_.empty()) drainInputs();
}

void ScreenTutorial::disableUI() {
    // Repeated calls keep the one swallower, and without a view there is nothing to cover.
    if (touchSwallower_ || !view()) return;
    const QKGlobals::ScreenMetrics m = QKGlobals::screenMetrics();
    touchSwallower_ = QKTouchLocker::new_(0, m.screenWidth, m.screenHeight, m.screenLeft, m.screenTop);
    view()->insert(touchSwallower_);
}

void ScreenTutorial::enableUI() {
    if (touchSwallower_) touchSwallower_->removeSelf();
    // Must become null, or a later disableUI would take the swallower as still in place.
    touchSwallower_ = nullptr;
}

void ScreenTutorial::backButtonEvent() {
    // Comes first so that touches during the fade do not turn further pages.
    disableUI();
    playClick();
    if (SceneManager* scenes = SceneManager::current())
        scenes->hideOverlay(SceneOptions{.effect = "crossFade", .time = kCloseTime});
}

}  // namespace qk::game
