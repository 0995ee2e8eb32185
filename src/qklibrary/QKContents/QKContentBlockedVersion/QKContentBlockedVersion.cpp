#include "qklibrary/QKContents/QKContentBlockedVersion/QKContentBlockedVersion.hpp"

#include "platform/Error.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKCompatibleTransition.hpp"
#include "qklibrary/QKContentStack.hpp"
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
constexpr double kToFrontPeriod = 150;

TablePtr colour(double r, double g, double b, double a) { return Table::list({r, g, b, a}); }

// A display object from the style factory's constructor of that name.
DisplayObjectPtr styled(const char* constructor, const TablePtr& options) {
    const std::string name = QKGlobals::libPath() + "QKStyle";
    const Value make = QKRequire::globalRequire(name)[constructor];
    if (!make.isFunction()) {
        throw Error(std::string("QKContentBlockedVersion: the style factory has no ") + constructor);
    }
    return arg(make.asFunction()(Values{Value(options)}), 0).as<DisplayObject>();
}

Point position(const TablePtr& sheet, const char* name) {
    const Value p = sheet->get("positions")[name];
    return {p["x"].numberOr(0), p["y"].numberOr(0)};
}

// Runs once, whichever of a tween's end or cancel comes first.
Function once(std::function<void()> body) {
    auto done = std::make_shared<bool>(false);
    return Function::fromVoid([done, body = std::move(body)](const Values&) {
        if (*done) return;
        *done = true;
        body();
    });
}

}  // namespace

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

TablePtr QKContentBlockedVersion::defaultData() {
    return Table::make({{"stylesheet", QKGlobals::libPath() + kFolder + "QKContentBlockedVersionStylesheet"},
                        {"title", "This game is outdated,\n please update!"},
                        {"canClose", true}});
}

std::shared_ptr<QKContentBlockedVersion> QKContentBlockedVersion::new_(const std::shared_ptr<QKContentStack>&,
                                                                       const TablePtr& given) {
    const TablePtr params = given ? given : Table::make();
    std::shared_ptr<QKContentBlockedVersion> content(new QKContentBlockedVersion());
    content->finishStack_ = params->get("finishStack").truthy();
    content->callback_ = params->get("callback");
    content->canClose_ = params->get("canClose").truthy();

    const Value config = QKRequire::optionalRequire(QKGlobals::libConfigPath() + kConfigModule);
    const TablePtr defaults =
        QKTable::insertDefaultKeys(config.isTable() ? QKTable::copy(config.asTable()) : Table::make(), defaultData());
    Value sheetValue = params->get("stylesheet").isNil() ? defaults->get("stylesheet") : params->get("stylesheet");
    if (sheetValue.isString()) sheetValue = QKRequire::globalRequire(sheetValue.asString());
    if (!sheetValue.isTable()) {
        throw Error("QKContentBlockedVersion: no style sheet");
    }
    const TablePtr sheet = sheetValue.asTable();
    if (const Value sound = sheet->get("sound"); sound.isTable()) {
        QKAudio::loadSoundGroup(sound["soundsGroup"]);
        content->buttonSound_ = sound["sounds"]["kSFXButton"];
    }

    auto hooks = Table::make();
    hooks->set("onStart", Function::fromVoid([](const Values& a) {
                   if (const auto self = arg(a, 0).as<QKContentBlockedVersion>())
                       self->onStart(arg(a, 1).as<QKContentStack>());
               }));
    hooks->set("onStop", Function::fromVoid([](const Values& a) {
                   if (const auto self = arg(a, 0).as<QKContentBlockedVersion>()) self->onStop();
               }));
    QKGameObject::addFeaturesTo(Value(content), Value(hooks));
    QKTouchLocker::lockGlobalTouch(content, 8);

    const auto m = QKGlobals::screenMetrics();
    if (const auto background =
            styled("newBackground", Table::make({{"style", sheet->get("background")["Default"]}}))) {
        background->setPosition(m.centerX, m.centerY);
        content->insert(background);
    }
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

    std::weak_ptr<QKContentBlockedVersion> weak = content;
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
    if (content->canClose_) {
        content->laterButton_ = makeButton("Later", "Later", "LaterButton", Function::fromVoid([weak](const Values&) {
                                               if (const auto self = weak.lock()) self->later();
                                           }));
    }
    content->confirmButton_ =
        makeButton("Confirm", "Update", "ConfirmButton", Function::fromVoid([weak](const Values&) {
                       if (const auto self = weak.lock()) self->update();
                   }));

    content->setVisible(false);
    content->setProperty("alpha", 0.0);
    content->setPosition(0, 0);
    content->boxGroup_->setVisible(false);
    content->boxGroup_->setXScale(0.001);
    content->boxGroup_->setYScale(0.001);
    return content;
}

void QKContentBlockedVersion::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    contentStack_ = stack;
    if (stack) QKTouchLocker::lockGlobalTouch(stack, 8);
    const auto self = std::static_pointer_cast<QKContentBlockedVersion>(shared_from_this());
    std::weak_ptr<QKContentBlockedVersion> weak = self;
    std::weak_ptr<QKContentStack> weakStack = stack;
    setVisible(true);
    QKCompatibleTransition::performTransition(Value(self), Value(self), Table::make({{"alpha", 1}, {"time", 200}}),
                                              Value("alphaTransition"));
    boxGroup_->setVisible(true);
    // While it shows, nothing put beside the stack stays in front of it.
    const Function keepInFront = Function::fromVoid([weak, weakStack](const Values&) {
        const auto content = weak.lock();
        if (!content) return;
        const auto s = weakStack.lock();
        if (s && s->parent()) s->toFront();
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
    backKeyListener_ = Function([weak](const Values&) -> Values {
        if (const auto content = weak.lock()) content->later();
        return {true};
    });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(backKeyListener_);
}

void QKContentBlockedVersion::deactivate() {
    if (!active_) return;
    active_ = false;
    if (backKeyListener_) {
        QKBackKeyListeners::getSharedInstance()->removeBackKeyListener(backKeyListener_);
        backKeyListener_ = Function();
    }
}

void QKContentBlockedVersion::onStop() {
    deactivate();
    active_ = false;
    contentStack_.reset();
}

void QKContentBlockedVersion::playButtonSound() const {
    if (!buttonSound_.isNil()) QKAudio::playSound(buttonSound_);
}

void QKContentBlockedVersion::later() {
    playButtonSound();
    if (canClose_) finish(contentStack_.lock(), "later");
}

void QKContentBlockedVersion::update() {
    playButtonSound();
    const TablePtr config = QKGlobals::configQK();
    QKStoreRedirector::StoreRecord store;
    if (config) {
        store =
            QKStoreRedirector::StoreRecord::fromValue(Value(Table::make({{"appleID", config->get("appstoreID")},
                                                                         {"nookAppEAN", config->get("nookAppEAN")},
                                                                         {"bundleID", config->get("androidBundle")}})));
    }
    QKStoreRedirector::redirect(store);
    if (canClose_) finish(contentStack_.lock(), "update");
}

void QKContentBlockedVersion::finish(const std::shared_ptr<QKContentStack>& stack, const std::string& result) {
    deactivate();
    if (stack) QKTouchLocker::lockGlobalTouch(stack, 8);
    const auto self = std::static_pointer_cast<QKContentBlockedVersion>(shared_from_this());
    std::weak_ptr<QKContentBlockedVersion> weak = self;
    std::weak_ptr<QKContentStack> weakStack = stack;
    const Function leave = once([weak, weakStack, result] {
        const auto content = weak.lock();
        if (!content) return;
        content->setVisible(false);
        const auto s = weakStack.lock();
        if (s) {
            QKTouchLocker::unlockTouch(s);
            s->popOrStopContent(content);
            if (content->finishStack_) {
                s->gameObject()->stop();
                s->removeSelf();
            }
        }
        if (content->callback_.isFunction()) content->callback_.asFunction().call(result);
    });
    QKCompatibleTransition::performTransition(
        Value(self), Value(self),
        Table::make({{"alpha", 0}, {"time", 200}, {"delay", 150}, {"onComplete", leave}, {"onCancel", leave}}),
        Value("alphaTransition"));
    QKCompatibleTransition::performTransition(Value(self), Value(boxGroup_),
                                              Table::make({{"xScale", 0.001}, {"yScale", 0.001}, {"time", 150}}),
                                              Value("scaleTransition"));
}

Value QKContentBlockedVersion::module() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   return Value(new_(arg(a, 0).as<QKContentStack>(),
                                                     arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr));
                               })}}));
}

void QKContentBlockedVersion::defineModules(const std::string& libPath) {
    auto defineOnce = [&](const std::string& name, QKRequire::Body body) {
        QKRequire::defineUnlessDefined(libPath + kFolder + name, std::move(body));
    };
    defineOnce("QKContentBlockedVersion", [](const std::string&) { return module(); });
    defineOnce("QKContentBlockedVersionStylesheet", [](const std::string&) { return Value(stylesheet()); });
    defineOnce("QKContentBlockedVersionDefaultData", [](const std::string&) { return Value(defaultData()); });
}

}  // namespace qk
