/*
 * Builds and runs a modal screen that asks the player to update the game, with an optional way to
 * dismiss it. new_ merges params, game config and default data, assembles the box hidden and
 * attaches the stack hooks. onStart then locks touch, plays the entry tweens and installs the
 * back-key listener. later() and update() meet in finish(), which animates the box away, pops the
 * content and reports the result to the callback. The stack is held weakly throughout, and active_
 * records whether the back-key listener still has to be taken off.
 */
#include "qklibrary/QKContents/QKContentBlockedVersion/QKContentBlockedVersion.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKCompatibleTransition.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKBoxContent.hpp"
#include "qklibrary/QKGameObject.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStoreRedirector.hpp"
#include "qklibrary/QKTable.hpp"
#include "qklibrary/QKTimer.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk {
namespace {

constexpr const char* kFolder = "QKContents.QKContentBlockedVersion.";
constexpr const char* kConfigModule = "QKContentBlockedVersionConfig";
// Milliseconds between two moves of the stack to the front while the screen shows.
constexpr double kToFrontPeriod = 150;

using QKBoxContent::colour;

// Binds this content's name to the shared helper, so a missing style constructor is reported under
// it.
DisplayObjectPtr styled(const char* constructor, const TablePtr& options) {
    return QKBoxContent::styled("QKContentBlockedVersion", constructor, options);
}

using QKBoxContent::position;

}  // namespace

// Screen metrics are read on each call, so the background size is fixed when the sheet is built.
// The keys under "positions" are shared with "scales": makeButton looks up one place name in both,
// so renaming a key in one of them alone loses the scale or the position.
TablePtr QKContentBlockedVersion::stylesheet() {
    const auto m = QKGlobals::screenMetrics();
    const std::string imageSheet = QKGlobals::libFolder() + "QKAssets/QKContentFeedback/QKContentFeedback-sheet.png";
    const std::string sheetInfo = QKGlobals::libPath() + "QKAssets.QKContentFeedback.QKContentFeedback-sheet";
    auto button = [&](const char* normal, const char* pressed) {
        return Table::make(
            {{"imageSheet", imageSheet},
             {"sheetInfo", sheetInfo},
             {"defaultImage", normal},
             {"overImage", pressed},
             {"font", "native.systemFont"},
             {"fontSize", 15},
             {"labelColor", Table::make({{"default", colour(0, 0, 0, 1)}, {"over", colour(0, 0, 0, 0.75)}})}});
    };
    auto text = [] {
        return Table::make({{"font", "native.systemFont"}, {"size", 15}, {"color", colour(0, 0, 0, 1)}});
    };
    const auto click =
        Table::make({{"file", QKGlobals::libAssetsFolder() + "Sounds/snd_generic_button.mp3"}, {"kind", "sfx"}});
    // The group is a set keyed by the sound table itself. The same click table is also kSFXButton
    // below, so the sound that gets played is the one loaded with the group.
    auto group = Table::make();
    group->set(Value(click), true);
    return Table::make({
        {"background", Table::make({{"Default", Table::make({{"width", m.screenWidth},
                                                             {"height", m.screenHeight},
                                                             {"color", colour(0, 0, 0, 0.75)}})}})},
        {"text", Table::make({{"Title", text()}, {"Stars", text()}})},
        {"button", Table::make({{"Later", button("bt_qorvikshort_notpressed", "bt_qorvikshort_pressed")},
                                {"Confirm", button("bt_qorviklong_notpressed", "bt_qorviklong_pressed")}})},
        {"positions", Table::make({{"Title", Table::make({{"x", 0}, {"y", -60}})},
                                   {"LaterButton", Table::make({{"x", 0}, {"y", 62}})},
                                   {"ConfirmButton", Table::make({{"x", 0}, {"y", 18}})}})},
        {"scales", Table::make({{"LaterButton", 0.75}, {"ConfirmButton", 1.25}})},
        {"image",
         Table::make({{"BoxImage",
                       Table::make({{"imageSheet", imageSheet}, {"sheetInfo", sheetInfo}, {"name", "box_rating"}})}})},
        {"sound", Table::make({{"sounds", Table::make({{"kSFXButton", click}})}, {"soundsGroup", group}})},
    });
}

// Lowest-priority values, used where neither the params nor the game's config give one. The style
// sheet is given as a module name, which new_ resolves, so the sheet isn't built here.
TablePtr QKContentBlockedVersion::defaultData() {
    return Table::make({{"stylesheet", QKGlobals::libPath() + kFolder + "QKContentBlockedVersionStylesheet"},
                        {"title", "This game is outdated,\n please update!"},
                        {"canClose", true}});
}

// Returns a content that is complete but hidden; the stack argument is ignored because the stack
// arrives with onStart. Null params count as an empty table. Throws when the chosen style sheet
// doesn't resolve to a table, before any display object is made.
std::shared_ptr<QKContentBlockedVersion> QKContentBlockedVersion::new_(const std::shared_ptr<QKContentStack>&,
                                                                       const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    std::shared_ptr<QKContentBlockedVersion> content(new QKContentBlockedVersion());
    content->finishStack_ = params->get("finishStack").truthy();
    content->callback_ = params->get("callback");
    // Read from the params alone. Without it there is no Later button, and neither the back key
    // nor Update closes the screen.
    content->canClose_ = params->get("canClose").truthy();

    const Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    // The config table is copied first, so filling in the missing keys works on the copy and not
    // on the table the config module answers.
    const TablePtr defaults =
        QKTable::insertDefaultKeys(config.isTable() ? QKTable::copy(config.asTable()) : Table::make(), defaultData());
    // The params win over the config, and the config over the default data. The value may be a
    // sheet table, used as it is, or a module name, which is required on the next line.
    Value sheetValue = params->get("stylesheet").isNil() ? defaults->get("stylesheet") : params->get("stylesheet");
    if (sheetValue.isString()) sheetValue = QKRequire::globalRequire(sheetValue.asString());
    if (!sheetValue.isTable()) {
        throw Error("QKContentBlockedVersion: no style sheet");
    }
    const TablePtr sheet = sheetValue.asTable();
    content->buttonSound_ = QKBoxContent::loadButtonSound(sheet);

    // The stack passes the content to these hooks as an argument, so they capture no pointer to it
    // and form no ownership cycle.
    QKBoxContent::addStackHooks(content, &QKContentBlockedVersion::onStart, &QKContentBlockedVersion::onStop);

    const auto m = QKGlobals::screenMetrics();
    // The background goes in before the box group, which keeps it behind the box.
    if (const auto background =
            styled("newBackground", Table::make({{"style", sheet->get("background")["Default"]}}))) {
        background->setPosition(m.centerX, m.centerY);
        content->insert(background);
    }
    // Everything inserted in this group is placed relative to the screen centre: the default title
    // at (0, -60) lands at centerY - 60 once the box is at full scale. Scaling the group therefore
    // grows the whole box from the centre.
    content->boxGroup_ = std::make_shared<Group>();
    content->boxGroup_->setPosition(m.centerX, m.centerY);
    content->insert(content->boxGroup_);
    if (const auto box =
            styled("newImage", sheet->get("image")["BoxImage"].isTable() ? sheet->get("image")["BoxImage"].asTable()
                                                                         : Table::make())) {
        content->boxGroup_->insert(box);
    }
    const Point titleAt = position(sheet, "Title");
    const Value title = params->get("title").isNil() ? defaults->get("title") : params->get("title");
    content->title_ = styled("newText", Table::make({{"style", sheet->get("text")["Title"]},
                                                     {"label", title},
                                                     {"x", titleAt.x},
                                                     {"y", titleAt.y},
                                                     {"width", 240},
                                                     {"align", "center"}}));
    if (content->title_) content->boxGroup_->insert(content->title_);

    // The content owns its buttons, and they own their release handlers. A strong pointer in a
    // handler would close that loop and keep the content alive for good.
    std::weak_ptr<QKContentBlockedVersion> weak = content;
    // Builds one button in the box. `style` picks the look, while `place` picks both position and
    // scale: "ConfirmButton" gives (0, 18) at 1.25 and "LaterButton" gives (0, 62) at 0.75 in the
    // default sheet. A place with no scale stays at 1. A null button is returned without being
    // inserted.
    auto makeButton = [&](const char* style, const char* label, const char* place, Function onRelease) {
        const Point at = position(sheet, place);
        auto button = styled("newButton", Table::make({{"style", sheet->get("button")[style]},
                                                       {"label", label},
                                                       {"x", at.x},
                                                       {"y", at.y},
                                                       {"onRelease", onRelease}}));
        if (button) {
            const double scale = sheet->get("scales")[place].numberOr(1);
            button->setXScale(scale);
            button->setYScale(scale);
            content->boxGroup_->insert(button);
        }
        return button;
    };
    // laterButton_ stays null when the screen may not be closed, so users of the accessor must
    // check it.
    if (content->canClose_) {
        content->laterButton_ = makeButton("Later", "Later", "LaterButton", Function::fromVoid([weak](const Values&) {
                                               if (const auto self = weak.lock()) self->later();
                                           }));
    }
    content->confirmButton_ =
        makeButton("Confirm", "Update", "ConfirmButton", Function::fromVoid([weak](const Values&) {
                       if (const auto self = weak.lock()) self->update();
                   }));

    // Comes last, once the box is filled, and leaves the content waiting for onStart.
    QKBoxContent::hideUntilShown(content, content->boxGroup_);
    return content;
}

// Called by the stack to show the content. Touch is locked before the tweens start and unlocked by
// the box tween's completion, about 500 ms later (200 ms delay plus 300 ms of scaling), so the
// buttons can't be pressed while the box is still moving.
void QKContentBlockedVersion::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    contentStack_ = stack;
    if (stack) QKTouchLocker::lockGlobalTouch(stack, 8);
    const auto self = std::static_pointer_cast<QKContentBlockedVersion>(shared_from_this());
    std::weak_ptr<QKContentBlockedVersion> weak = self;
    std::weak_ptr<QKContentStack> weakStack = stack;
    setVisible(true);
    // The fade takes 200 ms, the same as the box tween's delay, so the box starts to grow as the
    // background reaches full opacity.
    QKCompatibleTransition::performTransition(Value(self), Value(self), Table::make({{"alpha", 1}, {"time", 200}}),
                                              Value("alphaTransition"));
    boxGroup_->setVisible(true);
    // While it shows, nothing put beside the stack stays in front of it.
    const Function keepInFront = Function::fromVoid([weak, weakStack](const Values&) {
        const auto content = weak.lock();
        if (!content) return;
        const auto s = weakStack.lock();
        // The first move happens as the box tween starts, and the timer below takes over from
        // there. A stack that has no parent is not in a display group, so it is left alone.
        if (s && s->parent()) s->toFront();
        // The timer belongs to the content, but its handler holds the stack weakly, so a running
        // timer doesn't prolong the stack's life.
        QKTimer::addTimerControlsToTable(Value(content))
            ->startTimer(Value("kToFrontTimer"), kToFrontPeriod, Value(Function::fromVoid([weakStack](const Values&) {
                             if (const auto s = weakStack.lock(); s && s->parent()) s->toFront();
                         })),
                         Value(0));
    });
    const Function unlock = Function::fromVoid([weakStack](const Values&) {
        if (const auto s = weakStack.lock()) QKTouchLocker::unlockTouch(s);
    });
    QKCompatibleTransition::performTransition(Value(self), Value(boxGroup_),
                                              Table::make({{"xScale", 1},
                                                           {"yScale", 1},
                                                           {"time", 300},
                                                           {"delay", 200},
                                                           {"transition", "outBack"},
                                                           {"onStart", keepInFront},
                                                           {"onComplete", unlock}}),
                                              Value("scaleTransition"));
    // Goes through later(), so the back key and the Later button behave alike. It answers true
    // even when the screen stays open or the content has gone.
    backKeyListener_ = Function([weak](const Values&) -> Values {
        if (const auto content = weak.lock()) content->later();
        return {true};
    });
    // The listener is kept in a member because deactivate() must hand the same function back to
    // remove it.
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(backKeyListener_);
}

// Both finish() and onStop() come through here; the active_ guard makes the second call do
// nothing, so the listener is removed once per start.
void QKContentBlockedVersion::deactivate() {
    if (!active_) return;
    active_ = false;
    QKBoxContent::removeBackKeyListener(backKeyListener_);
}

// Covers a content stopped by its stack without finish() having run. Afterwards contentStack_
// locks to null, so a late later() or update() has no stack to pass on.
void QKContentBlockedVersion::onStop() {
    deactivate();
    active_ = false;
    contentStack_.reset();
}

void QKContentBlockedVersion::playButtonSound() const { QKBoxContent::playButtonSound(buttonSound_); }

// The sound plays before the check, so a press on a screen that can't be closed is still heard.
void QKContentBlockedVersion::later() {
    playButtonSound();
    if (canClose_) finish(contentStack_.lock(), "later");
}

// Opens the store first, then leaves if closing is allowed. Otherwise the screen stays up and the
// player can press Update again.
void QKContentBlockedVersion::update() {
    playButtonSound();
    const TablePtr config = QKGlobals::configQK();
    QKStoreRedirector::StoreRecord store;
    if (config) {
        // Translates the game's config keys to those of the store record: appstoreID becomes
        // appleID and androidBundle becomes bundleID. With no config the redirector gets a
        // default-constructed record.
        store =
            QKStoreRedirector::StoreRecord::fromValue(Value(Table::make({{"appleID", config->get("appstoreID")},
                                                                         {"nookAppEAN", config->get("nookAppEAN")},
                                                                         {"bundleID", config->get("androidBundle")}})));
    }
    QKStoreRedirector::redirect(store);
    if (canClose_) finish(contentStack_.lock(), "update");
}

// Starts the leave and reports `result` once it is over. The back-key listener goes first, so the
// key can't start a second leave during the animation; finishBox locks touch against the buttons
// for the same time.
void QKContentBlockedVersion::finish(const std::shared_ptr<QKContentStack>& stack, const std::string& result) {
    deactivate();
    const auto self = std::static_pointer_cast<QKContentBlockedVersion>(shared_from_this());
    std::weak_ptr<QKContentBlockedVersion> weak = self;
    // Runs while the leave still holds the content; the stack is null once it has gone.
    QKBoxContent::finishBox(self, boxGroup_, stack, [weak, result](const std::shared_ptr<QKContentStack>& s) {
        const auto content = weak.lock();
        if (!content) return;
        // By now the content has been popped. The game object is stopped before the stack leaves
        // the display; with a null stack this is skipped, yet the callback below still runs.
        if (s && content->finishStack_) {
            s->gameObject()->stop();
            s->removeSelf();
        }
        // Called last, so the callback finds the stack already stopped and removed when
        // finishStack was asked for. The local `content` keeps the object alive during the call.
        if (content->callback_.isFunction()) content->callback_.asFunction().call(result);
    });
}

Value QKContentBlockedVersion::module() { return Value(QKBoxContent::moduleTable<QKContentBlockedVersion>()); }

// Registers three names that start with libPath and kFolder. The style sheet's name must stay
// equal to the string in defaultData(), or new_ can't resolve its default sheet.
void QKContentBlockedVersion::defineModules(const std::string& libPath) {
    QKBoxContent::defineModules(libPath, kFolder, "QKContentBlockedVersion", &module, &stylesheet, &defaultData);
}

}  // namespace qk
