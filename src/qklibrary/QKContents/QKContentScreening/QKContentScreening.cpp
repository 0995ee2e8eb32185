/*
 * Shows a modal box with a row of stars, a vote button and a later button, and runs the action of
 * the chosen star once the box has left. Construction resolves sheet, title and stars from the
 * remote table, the params and the feedback defaults; the start hook then connects the star
 * touches and the back key. `selectIndex` keeps the choice that `vote` reads, and `vote` passes
 * the star's action to `finish` as its callback. The rate and thank-you records live in a per-loop
 * state and are shared by the contents of a run.
 */
#include "qklibrary/QKContents/QKContentScreening/QKContentScreening.hpp"

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "qklibrary/QKBackKeyListeners.hpp"
#include "qklibrary/QKContentStack.hpp"
#include "qklibrary/QKContents/QKBoxContent.hpp"
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"
#include "qklibrary/QKContents/QKContentScreening/QKContentScreeningLib.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRate.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStateButton.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKTagsManager.hpp"
#include "qklibrary/QKTouchLocker.hpp"

namespace qk {
namespace {

constexpr const char* kWho = "QKContentScreening";

// The remote table and the module's own actions, once per run.
struct State {
    // The actions are made before the remote table is looked at, because the early return must
    // leave them ready for a run without one.
    explicit State(Loop&) {
        const Function refuse = Function::fromVoid([](const Values&) { QKRate::notifyRefuseRate(); });
        rateAction = QKContentFeedback::ratingAction();
        thankAction = QKContentFeedback::thankYouAction(refuse);
        directRate = Function::fromVoid([](const Values&) { static_cast<void>(QKRate::rateAndNotify()); });
        const TablePtr remote = QKTagsManager::getTableWithoutDefault(QKContentScreening::kConfigTable);
        if (!remote) return;
        message = remote->get("message");
        const Value stars = remote->get("starsConfig");
        if (stars.isTable()) {
            const TablePtr list = stars.asTable();
            // Only a non-empty pure list is taken. Three stars plus a named key give 3 list values
            // against a size of 4; such a table, like an empty one, leaves `starsConfig` null and
            // leads to the warning below.
            if (!list->empty() && list->listValues().size() == list->size()) starsConfig = list;
        }
        if (!stars.isNil() && !starsConfig) {
            logWarning("WARNING : QKContentScreening : starsConfig is no list of stars, the stars stay as given");
        }
    }
    Value message;
    // Null unless the remote table gave a usable list; `mergedStars` then returns its base as it
    // is.
    TablePtr starsConfig;
    TablePtr rateAction, thankAction;
    Function directRate;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

DisplayObjectPtr styled(const char* constructor, const TablePtr& options) {
    return QKBoxContent::styled("QKContentScreening", constructor, options);
}

using QKBoxContent::position;

// A missing title becomes an empty label and does not reach the translator.
Value translated(const Value& key) { return key.isNil() ? Value("") : QKI18n::t(key); }

}  // namespace

TablePtr QKContentScreening::rateAction() { return state()->rateAction; }
TablePtr QKContentScreening::thankAction() { return state()->thankAction; }
Function QKContentScreening::directRate() { return state()->directRate; }

// Lays the remote list over the base stars by position. The remote list decides how many stars
// there are: 3 entries over 5 base stars give 3 stars, and a label or action an entry leaves out
// comes from the base star in the same place. Without a remote list the base table itself is
// returned, not a copy.
TablePtr QKContentScreening::mergedStars(const TablePtr& base) {
    const auto s = state();
    if (!s->starsConfig) return base;
    const Values given = base ? base->listValues() : Values{};
    // Worked out from the base stars, so the rating and thank-you actions chosen remotely get the
    // sheet that goes with the stars the caller gave.
    const Value ratingSheet = QKContentFeedback::ratingStylesheetOf(base ? Value(base) : Value());
    auto merged = Table::make();
    const Values entries = s->starsConfig->listValues();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // An entry that is no table counts as empty and takes both label and action from its base
        // star.
        const Value entry = entries[i].isTable() ? entries[i] : Value(Table::make());
        const Value baseStar = i < given.size() ? given[i] : Value();
        const Value label = entry["label"].isNil() ? baseStar["label"] : entry["label"];
        Value action;
        const Value name = entry["action"];
        if (name == Value("rateAction") || name == Value("thankAction")) {
            const TablePtr record = name == Value("rateAction") ? s->rateAction : s->thankAction;
            // This writes into the record shared by the run, so the sheet set by the latest merge
            // is the one that others holding the record see. It needs the record's `params` to be
            // a table.
            record->get("params").asTable()->set("stylesheet", ratingSheet);
            action = Value(record);
        } else if (!name.isNil()) {
            // Any other action name, whatever it says, stands for rating directly.
            action = Value(s->directRate);
        } else {
            action = baseStar["action"];
        }
        // Only entries past the end of the base list can be dropped. Later ones move up: with 5
        // base stars and 7 entries, of which the sixth has no action, the seventh becomes star 6.
        if (i >= given.size() && (label.isNil() || action.isNil())) {
            logWarning("WARNING : QKContentScreening : starsConfig entry " + std::to_string(i + 1) +
                       " has no star to take its label or action from and is dropped");
            continue;
        }
        merged->append(Value(Table::make({{"label", label}, {"action", action}})));
    }
    return merged;
}

// Takes the feedback content's data and replaces the action of each star with one of this run's
// shared records.
TablePtr QKContentScreening::defaultData() {
    const TablePtr data = QKContentFeedback::defaultData();
    const auto s = state();
    const Values stars = data->get("stars").asTable()->listValues();
    // The index counts from 0, so stars 1 to 3 get the thank-you action and stars from 4 up the
    // rating action.
    for (std::size_t i = 0; i < stars.size(); ++i)
        stars[i].asTable()->set("action", Value(i < 3 ? s->thankAction : s->rateAction));
    return data;
}

// Builds the content without starting it. The params are only read: stylesheet, title and stars
// each fall back to the defaults on their own, and the caller's table is not filled in. Throws
// when there is no style sheet table or when a star image cannot be made.
std::shared_ptr<QKContentScreening> QKContentScreening::new_(const std::shared_ptr<QKContentStack>& stack,
                                                             const TablePtr& given) {
    const auto s = state();
    const TablePtr params = given ? given : Table::make();
    const Value defaults = QKRequire::globalRequire(QKGlobals::libPath() + QKContentFeedback::kDefaultDataPath);
    std::shared_ptr<QKContentScreening> content(new QKContentScreening());
    content->params_ = params;
    content->contentStack_ = stack;

    Value sheetValue = params->get("stylesheet").isNil() ? defaults["stylesheet"] : params->get("stylesheet");
    if (sheetValue.isString()) sheetValue = Value(QKI18n::localizeStylesheet(sheetValue.asString()));
    if (!sheetValue.isTable()) throw Error("QKContentScreening: no style sheet");
    const TablePtr sheet = sheetValue.asTable();
    content->buttonSound_ = QKBoxContent::loadButtonSound(sheet);

    QKBoxContent::addStackHooks(content, &QKContentScreening::onStart, &QKContentScreening::onStop);

    const auto m = QKGlobals::screenMetrics();
    content->background_ = styled("newBackground", Table::make({{"style", sheet->get("background")["Default"]}}));
    if (content->background_) {
        content->background_->setPosition(m.centerX, m.centerY);
        content->insert(content->background_);
    }
    content->boxGroup_ = std::make_shared<Group>();
    content->boxGroup_->setPosition(m.centerX, m.centerY);
    content->insert(content->boxGroup_);
    // Places an object relative to the box centre. A null from the style factory is skipped, so
    // the content is built without that part.
    auto put = [&](const DisplayObjectPtr& object, Point at) {
        if (!object) return;
        object->setPosition(at.x, at.y);
        content->boxGroup_->insert(object);
    };

    // The width for the fixed box image; a box drawn from `boxParams` uses its own width less 30,
    // so 290 for the default 320.
    double titleWidth = 200;
    if (const Value boxParams = sheet->get("boxParams"); boxParams.isTable()) {
        const double width = boxParams["width"].numberOr(320);
        const double height = boxParams["height"].numberOr(220);
        content->box_ = styled(
            "newBox",
            Table::make({{"style", sheet->get("box")[boxParams["style"]]}, {"width", width}, {"height", height}}));
        put(content->box_, {0, 0});
        titleWidth = width - 30;
    } else {
        put(styled("newImage", Table::make({{"imageSheet", sheet->get("imageSheet")},
                                            {"sheetInfo", sheet->get("sheetInfo")},
                                            {"name", "box_rating"}})),
            {0, 0});
    }

    // The remote message wins over the title in the params, which wins over the default one.
    Value title = s->message;
    if (title.isNil()) title = params->get("title");
    if (title.isNil()) title = defaults["title"];
    content->title_ = styled("newText", Table::make({{"style", sheet->get("text")["Title"]},
                                                     {"label", translated(title)},
                                                     {"width", titleWidth},
                                                     {"align", "center"}}));
    put(content->title_, position(sheet, "Title"));

    // The stars, one block centred on its place.
    const Value stars = params->get("stars").isNil() ? defaults["stars"] : params->get("stars");
    // The loop below makes one image per entry of this list, so star n on screen and entry n here
    // belong together. `selectIndex` and `vote` rely on that match.
    content->starsParams_ = mergedStars(stars.isTable() ? stars.asTable() : Table::make());
    content->starsGroup_ = std::make_shared<Group>();
    // The group centres its whole extent on its position, so the stars can start at 0 and run on
    // by the sheet's offset.
    content->starsGroup_->setAnchorChildren(true);
    put(content->starsGroup_, position(sheet, "Stars"));
    const Value offset = sheet->get("offsets")["Stars"];
    const double dx = offset["x"].numberOr(0), dy = offset["y"].numberOr(0);
    const std::size_t count = content->starsParams_->listValues().size();
    for (std::size_t i = 0; i < count; ++i) {
        // The states are keyed by true and false, which lets `selectIndex` pass the result of a
        // comparison straight in as the state.
        auto states = Table::make();
        states->set(Value(true), "ratingstar_on");
        states->set(Value(false), "ratingstar_off");
        auto star = std::dynamic_pointer_cast<StateImage>(
            styled("newStateImage", Table::make({{"imageSheet", sheet->get("imageSheet")},
                                                 {"sheetInfo", sheet->get("sheetInfo")},
                                                 {"states", states},
                                                 {"initialState", true}})));
        // Unlike the other parts, a star may not be missing: the code that lights the stars and
        // listens to them uses each pointer unchecked.
        if (!star) throw Error("QKContentScreening: the style factory made no star image");
        // Counted from 1, to match the keys of `starsParams_` and leave 0 free for no choice.
        star->setProperty("index", static_cast<double>(i + 1));
        // With an offset of 40 in x, the stars stand at 0, 40, 80 and so on inside the group.
        star->setPosition(static_cast<double>(i) * dx, static_cast<double>(i) * dy);
        content->starsGroup_->insert(star);
        content->stars_.push_back(star);
    }

    content->starText_ = styled("newText", Table::make({{"style", sheet->get("text")["Stars"]}, {"label", ""}}));
    put(content->starText_, position(sheet, "StarsText"));

    // The handlers sit on buttons owned by the content, so they hold it weakly to avoid a cycle.
    std::weak_ptr<QKContentScreening> weak = content;
    const Point laterAt = position(sheet, "LaterButton");
    content->laterButton_ = styled("newButton", Table::make({{"style", sheet->get("button")["Later"]},
                                                             {"label", translated(Value("QKFeedback Later"))},
                                                             {"x", laterAt.x},
                                                             {"y", laterAt.y},
                                                             {"onRelease", Function::fromVoid([weak](const Values&) {
                                                                  if (const auto self = weak.lock()) self->later();
                                                              })}}));
    if (content->laterButton_) content->boxGroup_->insert(content->laterButton_);

    const Point confirmAt = position(sheet, "ConfirmButton");
    const Value voteLabel = translated(Value("QKFeedback Vote"));
    // This state has no `onRelease`, so a press does not vote while no star is chosen.
    auto disabled =
        Table::make({{"state", false}, {"style", sheet->get("button")["ConfirmDisabled"]}, {"label", voteLabel}});
    auto enabled = Table::make({{"state", true},
                                {"style", sheet->get("button")["ConfirmEnabled"]},
                                {"label", voteLabel},
                                {"onRelease", Function::fromVoid([weak](const Values&) {
                                     if (const auto self = weak.lock()) self->vote();
                                 })}});
    content->confirmButton_ = std::dynamic_pointer_cast<QKStateButton>(
        styled("newStateButton", Table::make({{"states", Table::list({Value(disabled), Value(enabled)})},
                                              {"initialState", false},
                                              {"x", confirmAt.x},
                                              {"y", confirmAt.y}})));
    if (content->confirmButton_) content->boxGroup_->insert(content->confirmButton_);

    QKBoxContent::hideUntilShown(content, content->boxGroup_);
    return content;
}

// Locks the stack's touch, starts the show, connects the stars and resets the choice before the
// start is reported; the back key listener goes in last. No back key lock is taken here, so the
// show gets no end callback.
void QKContentScreening::onStart(const std::shared_ptr<QKContentStack>& stack) {
    active_ = true;
    if (stack) contentStack_ = stack;
    const auto locked = contentStack_.lock();
    if (locked) QKTouchLocker::lockGlobalTouch(locked, 8);
    const auto self = std::static_pointer_cast<QKContentScreening>(shared_from_this());
    std::weak_ptr<QKContentStack> weakStack = contentStack_;
    QKBoxContent::showBox(self, boxGroup_, weakStack, nullptr);
    std::weak_ptr<QKContentScreening> weak = self;
    // Keeps what `listen` returns for as long as the content is active. `deactivate` empties it,
    // and a new start begins with an empty list too.
    starTouches_.clear();
    for (const auto& star : stars_) {
        // A star without a readable index would count as 0, which clears the choice.
        const int index = clampToInt(star->getProperty("index").numberOr(0));
        starTouches_.push_back(star->listen("touch", Function([weak, index](const Values&) {
                                                const auto content = weak.lock();
                                                return Values{Value(content && content->touchStar(index))};
                                            })));
    }
    // The star images are made in the on state; this turns them off and sets the vote button to
    // its disabled state.
    selectIndex(0);
    QKContentScreeningLib::onStart();
    // The back key does the same as the later button, and the answer is true even when the content
    // is gone.
    backKeyListener_ = Function([weak](const Values&) -> Values {
        if (const auto content = weak.lock()) content->later();
        return {true};
    });
    QKBackKeyListeners::getSharedInstance()->insertBackKeyListener(backKeyListener_);
}

void QKContentScreening::deactivate() {
    // `finish` and `onStop` both come through here; the flag lets the second call pass without
    // effect.
    if (!active_) return;
    active_ = false;
    QKBoxContent::removeBackKeyListener(backKeyListener_);
    starTouches_.clear();
}

void QKContentScreening::onStop() {
    deactivate();
    QKContentScreeningLib::onStop();
    // Once this is dropped, `vote` could no longer find the stack, which is why it reads it before
    // finishing.
    contentStack_.reset();
}

// The event itself is not looked at, so each touch event on a star chooses it; choosing the same
// star again leaves the same state.
bool QKContentScreening::touchStar(int index) {
    selectIndex(index);
    return true;
}

// Lights the first n stars and keeps n for `vote`. With n = 3 the images at 0, 1 and 2 go on and
// the rest off. With n = 0 all go off and the vote button is disabled, but the text under the
// stars is left as it was.
void QKContentScreening::selectIndex(int n) {
    for (std::size_t i = 0; i < stars_.size(); ++i) stars_[i]->setImageState(Value(static_cast<int>(i) < n));
    const Value star = n >= 1 ? starsParams_->get(Value(n)) : Value();
    if (star.isTable() && starText_) starText_->setProperty("text", translated(star["label"]));
    if (confirmButton_) confirmButton_->setState(Value(n > 0));
    selectedIndex_ = n;
}

void QKContentScreening::playButtonSound() const { QKBoxContent::playButtonSound(buttonSound_); }

// The later event is reported as soon as the finish has been started, not when the box has left.
void QKContentScreening::later() {
    playButtonSound();
    finish(Value());
    QKContentScreeningLib::laterButtonEvent();
}

// Reports the star first, then finishes with its action as the callback. An action is either a
// function, which becomes the callback itself, or a record with `config`, `params` and perhaps
// `passContentStack`, which is carried out when the callback runs.
void QKContentScreening::vote() {
    playButtonSound();
    const int n = selectedIndex_;
    // The list is keyed from 1, so the chosen number is the key; without a choice the action and
    // the reported star are both nil.
    const Value action = n >= 1 ? starsParams_->get(Value(n))["action"] : Value();
    QKContentScreeningLib::rateButtonEvent(n >= 1 ? Value(n) : Value());
    if (action.isFunction()) {
        finish(action);
        return;
    }
    // The content is still held by its finish tween when this runs; the stack it had is read now.
    const Value stack = contentStack_.lock() ? Value(contentStack_.lock()) : Value();
    // The callback captures the action and the stack as values and does not refer to the content,
    // whose own stack reference `onStop` clears.
    finish(Value(Function::fromVoid([action, stack](const Values&) {
        const Value params = action["params"];
        Value target = params.isTable() ? params["contentStack"] : Value();
        // A stack named in the record's params comes first; the content's own stack is used only
        // when there is none and the record asks for it.
        if (target.isNil() && action["passContentStack"].truthy()) target = stack;
        const Value config = action["config"];
        if (config.isFunction()) {
            logWarning("WARNING : QKContentScreening : a star's action record names a function, which it does not run");
            return;
        }
        // With a stack, the new content is pushed there and started, and `config` is passed on as
        // it stands, string or table.
        if (!target.isNil()) {
            static_cast<void>(
                QKContentStackModule::callOperation(target, "pushContentAndStart", {config, params}, kWho));
            return;
        }
        // Without a stack, a string is resolved as a module path, and the module's `new` is called
        // with the params alone; what it returns is not kept here.
        const Value module = config.isString() ? QKRequire::globalRequire(config.asString()) : config;
        const Value make = fieldOf(module, "new");
        if (!make.isFunction()) {
            logWarning("WARNING : QKContentScreening : the star's action " + config.toString() + " has no new");
            return;
        }
        make.asFunction()({params});
    })));
}

void QKContentScreening::finish(const Value& callback) {
    // Star touches and the back key are cut off first, so the choice cannot change or a second
    // finish start from them while the box is leaving.
    deactivate();
    // Locked after the new tweens are in place: replacing the show's scale ends it, and its end
    // unlocks the stack.
    QKBoxContent::finishBoxLockingLast(std::static_pointer_cast<Group>(shared_from_this()), boxGroup_,
                                       contentStack_.lock(), callback);
}

// The table exposes the very records that `mergedStars` writes the sheet into, so code that reads
// them from the module sees those changes.
Value QKContentScreening::module() {
    const auto s = state();
    const TablePtr face = QKBoxContent::moduleTable<QKContentScreening>();
    face->set("rateAction", s->rateAction);
    face->set("thankAction", s->thankAction);
    face->set("directRate", s->directRate);
    return Value(face);
}

// A path that is already defined keeps its definition. The style sheet is the feedback content's,
// built with this content's own arguments, so a change to that function also changes this box.
void QKContentScreening::defineModules(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModulePath, [](const std::string&) { return module(); });
    QKRequire::defineUnlessDefined(libPath + kDefaultDataPath, [](const std::string&) { return Value(defaultData()); });
    QKRequire::defineUnlessDefined(libPath + kStylesheetPath, [](const std::string&) {
        return Value(QKContentFeedback::stylesheet("helvetica", false));
    });
    QKContentScreeningLib::defineModule(libPath);
}

}  // namespace qk
