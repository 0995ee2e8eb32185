/*
 * Chooses between two feedback contents, screening and rating, and builds the chosen one through
 * its module. The choice comes from a remote table held in a State per kernel loop; new_ reads it,
 * adjusts the style sheet parameter and forwards the call. The rest supplies the shared style
 * sheet and the default star list, in which low ratings lead to a thank-you dialogue and high ones
 * to the rating content. defineModules exposes these under the library path.
 */
#include "qklibrary/QKContents/QKContentFeedback/QKContentFeedback.hpp"

#include "platform/Log.hpp"
#include "qklibrary/QKBuildSettingsInfo.hpp"
#include "qklibrary/QKFeatures.hpp"
#include "qklibrary/QKGlobals.hpp"
#include "qklibrary/QKI18n.hpp"
#include "qklibrary/QKInteraction/QKInteractionManager.hpp"
#include "qklibrary/QKKernel.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKTagsManager.hpp"

namespace qk::QKContentFeedback {
namespace {

TablePtr colour(double r, double g, double b, double a) { return Table::list({r, g, b, a}); }

// The remote choice of this run, read once.
struct State {
    // With no remote table the member defaults stand: the screening content, with custom style
    // sheets allowed. A targetContent that isn't a string is ignored, and disableCustomStylesheet
    // takes effect for the boolean true alone, not for other truthy values.
    explicit State(Loop&) {
        const TablePtr remote = QKTagsManager::getTableWithoutDefault(kConfigTable);
        if (!remote) return;
        if (const Value target = remote->get("targetContent"); target.isString()) targetContent = target.asString();
        disableCustomStylesheet = remote->get("disableCustomStylesheet") == Value(true);
    }
    std::string targetContent = kScreeningName;
    bool disableCustomStylesheet = false;
};

std::shared_ptr<State> state() { return kernel::perLoop<State>(kernel::loop()); }

// Falls back to the key's own text when the translation isn't a string, so a missing entry shows
// its key and not an empty label.
std::string localised(const Value& key, const TablePtr& options = nullptr) {
    const Value text = QKI18n::t(key, options);
    return text.isString() ? text.asString() : key.toString();
}

}  // namespace

// Names are compared exactly, and whatever isn't the rating name ends at the screening path.
std::string targetPath() {
    const std::string& name = state()->targetContent;
    if (name == kRatingName) return kRatingPath;
    if (name != kScreeningName) {
        // The dispatcher must never build itself, and a name nothing answers to shows the usual screen.
        logWarning("WARNING : QKContentFeedback : targetContent " + name + " is no feedback content, showing " +
                   kScreeningName);
    }
    return kScreeningPath;
}

// Builds the chosen content with the caller's stack and an adjusted copy of its params. Throws
// when the target module has no callable "new".
Value new_(const Value& stack, const TablePtr& given) {
    const auto s = state();
    const std::string path = targetPath();
    // A shallow copy is enough, as the code below replaces just the top-level "stylesheet" key;
    // the caller's own table keeps its value.
    const TablePtr params = given ? given->shallowcopy() : Table::make();
    // Setting nil drops the caller's sheet, leaving the target to use its own default.
    if (s->disableCustomStylesheet) params->set("stylesheet", Value());
    // Shown directly, the rating content takes the sheet the caller attached to its rating star.
    // This overwrites params.stylesheet even when no star has one, since a sheet meant for the
    // screening content sits under that key.
    if (path == kRatingPath && !s->disableCustomStylesheet) {
        params->set("stylesheet", ratingStylesheetOf(params->get("stars")));
    }
    const Value target = QKRequire::globalRequire(QKGlobals::libPath() + path);
    const Value make = fieldOf(target, "new");
    if (!make.isFunction()) throw Error("QKContentFeedback: the content " + path + " has no new");
    return arg(make.asFunction()({stack, Value(params)}), 0);
}

// Returns the first non-nil sheet, in list order, among the stars whose action leads to the rating
// module, or nil. With the default data the result is nil: stars 1 to 3 lead to the dialogue, and
// the params of stars 4 and 5 hold just rateAlert.
Value ratingStylesheetOf(const Value& stars) {
    if (!stars.isTable()) return {};
    const std::string rating = QKGlobals::libPath() + kRatingPath;
    for (const Value& star : stars.asTable()->listValues()) {
        const Value action = star["action"];
        if (!action.isTable() || !action["params"].isTable()) continue;
        if (action["config"] != Value(rating)) continue;
        if (const Value sheet = action["params"]["stylesheet"]; !sheet.isNil()) return sheet;
    }
    return {};
}

// Builds the sheet for the given label font. The pressedLabelYOffset key is added to the buttons
// on request and is otherwise absent, not zero.
TablePtr stylesheet(const std::string& font, bool pressedLabelYOffset) {
    const auto m = QKGlobals::screenMetrics();
    const std::string imageSheet = QKGlobals::libFolder() + "QKAssets/QKContentFeedback/QKContentFeedback-sheet.png";
    const std::string sheetInfo = QKGlobals::libPath() + "QKAssets.QKContentFeedback.QKContentFeedback-sheet";
    // pressedAlpha is the label's opacity while pressed. ConfirmDisabled passes 1 and the pressed
    // image for both states, so pressing it changes nothing visible.
    auto button = [&](const char* normal, const char* pressed, double pressedAlpha) {
        auto style = Table::make(
            {{"imageSheet", imageSheet},
             {"sheetInfo", sheetInfo},
             {"defaultImage", normal},
             {"overImage", pressed},
             {"font", font},
             {"fontSize", 15},
             {"labelColor", Table::make({{"default", colour(0, 0, 0, 1)}, {"over", colour(0, 0, 0, pressedAlpha)}})}});
        if (pressedLabelYOffset) style->set("pressedLabelYOffset", 3);
        return style;
    };
    auto text = [&](double size) {
        return Table::make({{"font", font}, {"size", size}, {"color", colour(0, 0, 0, 1)}});
    };
    auto at = [](double x, double y) { return Table::make({{"x", x}, {"y", y}}); };
    const auto click = Table::make(
        {{"file", QKGlobals::libAssetsFolder() + "Sounds/snd_generic_button.mp3"}, {"mediaAPIType", "sfx"}});
    // A set keyed by the sound table. The same table is kSFXButton below, so the group to load and
    // the sound to play refer to one object.
    auto group = Table::make();
    group->set(Value(click), true);
    return Table::make({
        {"background", Table::make({{"Default", Table::make({{"width", m.screenWidth},
                                                             {"height", m.screenHeight},
                                                             {"color", colour(0, 0, 0, 0.75)}})}})},
        {"text", Table::make({{"Title", text(12)}, {"Stars", text(15)}})},
        {"button", Table::make({{"Later", button("bt_qorvikshort_notpressed", "bt_qorvikshort_pressed", 0.75)},
                                {"ConfirmEnabled", button("bt_qorviklong_notpressed", "bt_qorviklong_pressed", 0.75)},
                                {"ConfirmDisabled", button("bt_qorviklong_pressed", "bt_qorviklong_pressed", 1)}})},
        {"positions", Table::make({{"Title", at(0, -60)},
                                   {"Stars", at(0, -15)},
                                   {"StarsText", at(0, 17)},
                                   {"LaterButton", at(-65, 53)},
                                   {"ConfirmButton", at(65, 53)}})},
        {"offsets", Table::make({{"Stars", at(40, 0)}})},
        {"sound", Table::make({{"sounds", Table::make({{"kSFXButton", click}})}, {"soundsGroup", group}})},
        {"imageSheet", imageSheet},
        {"sheetInfo", sheetInfo},
    });
}

// The action names its target by module path. ratingStylesheetOf compares against this same
// string, so the two must be built alike.
TablePtr ratingAction() {
    const Value rateAlert = QKRequire::optionalRequire(QKGlobals::libConfigPath() + "QKRatingConfig");
    return Table::make({{"config", QKGlobals::libPath() + kRatingPath},
                        {"params", Table::make({{"rateAlert", rateAlert}})},
                        {"passContentStack", true}});
}

// Describes a dialogue whose confirm and cancel both run onAnswer. The message is translated here
// because the app name is put into it, while the title and button label are passed on as keys.
// Without build settings the app name is empty.
TablePtr thankYouAction(const Function& onAnswer) {
    std::string appName;
    if (const auto settings = QKBuildSettingsInfo::get()) appName = localised(Value(settings->appName));
    const std::string message =
        localised(Value("QKFeedback Default Thanks Dialogue Message"), Table::make({{"appName", appName}}));
    // Makes a fresh table per call, so adding buttonLabel to the confirm action leaves the cancel
    // action without one. It is called within this function alone, so the captured reference
    // doesn't outlive onAnswer.
    auto answer = [&onAnswer] { return Table::make({{"config", onAnswer}}); };
    auto confirm = answer();
    confirm->set("buttonLabel", "QKFeedback Default Thanks Dialogue Confirm");
    auto actions = Table::list({Value(confirm)});
    // The list part holds the confirm button, and cancel sits beside it under a named key.
    actions->set("cancel", answer());
    return Table::make({{"config", QKGlobals::libPath() + kDialoguePath},
                        {"params", Table::make({{"title", "QKFeedback Default Thanks Dialogue Title"},
                                                {"message", message},
                                                {"actions", actions}})}});
}

// Stars 1 to 3 share one thanks table and stars 4 and 5 one rating table, so changing an action in
// place through one star changes it for the others. Answering the thank-you dialogue, by confirm
// or cancel, posts "refusedFeedback".
TablePtr defaultData() {
    const Function refused = Function::fromVoid(
        [](const Values&) { QKInteractionManager::notificationCenter()->notify(Value("refusedFeedback")); });
    const TablePtr thanks = thankYouAction(refused);
    const TablePtr rating = ratingAction();
    auto stars = Table::make();
    for (int i = 1; i <= 5; ++i) {
        // For example, i = 4 gives the label key "QKFeedback Star4 Label" and the rating action.
        stars->append(Value(Table::make(
            {{"label", "QKFeedback Star" + std::to_string(i) + " Label"}, {"action", i <= 3 ? thanks : rating}})));
    }
    return Table::make({{"stylesheet", QKGlobals::libPath() + kStylesheetPath},
                        {"title", "QKFeedback Default Title"},
                        {"stars", stars}});
}

// The dynamic entry point: a second argument that isn't a table counts as no params.
Value module() {
    return Value(Table::make({{"new", Function::fromValue([](const Values& a) {
                                   return new_(arg(a, 0), arg(a, 1).isTable() ? arg(a, 1).asTable() : nullptr);
                               })}}));
}

void defineModules(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + kModulePath, [](const std::string&) {
        // Touching the state here fixes the remote choice when the module is loaded, not when the
        // first content is built.
        state();
        return module();
    });
    QKRequire::defineUnlessDefined(libPath + kDefaultDataPath, [](const std::string&) { return Value(defaultData()); });
    QKRequire::defineUnlessDefined(libPath + kStylesheetPath, [](const std::string&) { return Value(stylesheet()); });
}

}  // namespace qk::QKContentFeedback
