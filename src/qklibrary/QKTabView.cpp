/*
 * Builds a tab view from an options table and keeps its selected tab and shown content in step.
 * `new_` fills in defaults, makes the content and button areas, lays out one two-state button per
 * tab and then opens the initial tab. A released tab goes through `setContentIndex`, which asks
 * the content callback first and, only if it gets an object, selects the button and swaps the
 * content. `getProperty` offers the same operations to scripts by name. Tab numbers start at 1,
 * while `buttons_` is indexed from 0.
 */
#include "qklibrary/QKTabView.hpp"

#include "platform/OptionReader.hpp"
#include "qklibrary/QKAudio.hpp"
#include "qklibrary/QKOperationField.hpp"
#include "qklibrary/QKRequire.hpp"
#include "qklibrary/QKStyle.hpp"
#include "qklibrary/QKStyleButtons.hpp"
#include "qklibrary/QKTable.hpp"

namespace qk {

namespace {

constexpr const char* kWhere = "QKTabView";

// Null stands for a value that is not a table, so callers can test the result instead of the type.
TablePtr tableIn(const Value& value) { return value.isTable() ? value.asTable() : nullptr; }

// Built anew on each call, so that tab views do not come to share the nested tables, such as
// `callbacks`, through their defaults.
TablePtr defaults() {
    return Table::make(
        {{"buttonViewParams", Value(Table::make({{"x", 0}, {"y", 0}, {"orientation", "horizontal"}, {"zIndex", 2}}))},
         {"contentViewParams", Value(Table::make({{"x", 0}, {"y", 0}, {"zIndex", 1}}))},
         {"initialContentIndex", 1},
         {"buttons", Value(Table::make())},
         {"buttonOffset", Value(Table::make({{"x", 0}, {"y", 0}}))},
         {"callbacks", Value(Table::make())},
         {"ignoreReferencePoint", false}});
}

// A view at its params' x, y, inserted into the tab view at its zIndex, with its background image.
GroupPtr makeView(Group& tabView, const TablePtr& params) {
    OptionReader read("QKTabView.new", Value(params));
    auto view = std::make_shared<Group>();
    view->setPosition(read.number("x", 0), read.number("y", 0));
    tabView.insert(read.integer("zIndex", 1), view);
    const Value background = params->get("backgroundImage");
    if (!background.isNil()) {
        // The image goes in while the view is still empty, so tabs or content inserted later are
        // drawn over it.
        if (auto image = QKStyle::newImageObject(background)) {
            image->setAnchorX(0);
            image->setAnchorY(0);
            image->setPosition(0, 0);
            view->insert(image);
        }
    }
    return view;
}

// The state's own options, then the ones `extra` adds without replacing them.
TablePtr stateOptions(std::initializer_list<std::pair<const char*, Value>> own, const Value& extra) {
    // The own options are set first and the test below skips keys already there. An `onRelease` in
    // `defaultParams` therefore cannot displace the tab's own release action.
    auto state = Table::make();
    for (const auto& [key, value] : own) state->set(key, value);
    if (const TablePtr more = tableIn(extra))
        for (const auto& [key, value] : more->entries())
            if (!state->has(key)) state->set(key, value);
    return state;
}

}  // namespace

QKTabViewPtr QKTabView::new_(const TablePtr& options) {
    const TablePtr opts = QKTable::insertDefaultKeys(options ? options : Table::make(), defaults());
    auto view = std::make_shared<QKTabView>();
    view->callbacks_ = tableIn(opts->get("callbacks"));
    // Anything but a function leaves the callback empty, and `setContentIndex` then does nothing.
    if (opts->get("contentCallback").isFunction()) view->contentCallback_ = opts->get("contentCallback").asFunction();
    view->ignoreReferencePoint_ = opts->get("ignoreReferencePoint").truthy();
    const TablePtr buttonParams = tableIn(opts->get("buttonViewParams"));
    // The content area goes in first: with the default indices it takes place 1 and the buttons
    // place 2, in front of it.
    view->contentView_ = makeView(*view, tableIn(opts->get("contentViewParams")));
    view->buttonView_ = makeView(*view, buttonParams);

    OptionReader read("QKTabView.new", Value(opts));
    const int initial = read.integer("initialContentIndex", 1);
    OptionReader offsetRead("QKTabView.new", opts->get("buttonOffset"));
    const double ox = offsetRead.number("x", 0), oy = offsetRead.number("y", 0);
    const Value orientation = buttonParams->get("orientation");
    const std::weak_ptr<QKTabView> weak = view;
    double x = 0, y = 0;
    const TablePtr tabs = tableIn(opts->get("buttons"));
    const Values list = tabs ? tabs->listValues() : Values{};
    for (std::size_t k = 0; k < list.size(); ++k) {
        const int index = static_cast<int>(k) + 1;
        const Value& tab = list[k];
        const Value sound = tab["sound"];
        // The view owns its buttons and they are built with this action, so a strong pointer here
        // would close a cycle and keep the view alive for good. The sound is captured by value and
        // plays before the content changes, even when the callback then answers nothing.
        Function release([weak, index, sound](const Values&) -> Values {
            if (!sound.isNil()) static_cast<void>(QKAudio::playSound(sound));
            if (auto v = weak.lock()) v->setContentIndex(index);
            return {};
        });
        const TablePtr unselected = stateOptions({{"state", Value(false)},
                                                  {"style", tab["defaultStyle"]},
                                                  {"label", tab["label"]},
                                                  {"onRelease", Value(release)}},
                                                 tab["defaultParams"]);
        // This state gets no `onRelease` of its own, so releasing the selected tab does not ask
        // for its content again unless `selectedParams` brings an action.
        const TablePtr selected = stateOptions(
            {{"state", Value(true)}, {"style", tab["selectedStyle"]}, {"label", tab["label"]}}, tab["selectedParams"]);
        // The initial tab is given its selected state here already, so it shows as selected even
        // if there is no content callback or it answers nothing.
        auto button =
            QKStyle::newStateButton(Table::make({{"states", Value(Table::list({Value(unselected), Value(selected)}))},
                                                 {"initialState", index == initial}}));
        button->setAnchorX(0);
        button->setAnchorY(0);
        button->setPosition(x, y);
        view->buttonView_->insert(button);
        view->buttons_.push_back(button);
        // The offset moves both axes, whatever the orientation. Horizontal tabs 80 wide with an
        // offset of (5, 2) land at (0, 0), (85, 2) and (170, 4).
        x += ox;
        y += oy;
        if (orientation == Value("horizontal")) x += button->contentWidth();
        else if (orientation == Value("vertical")) y += button->contentHeight();
    }
    // This has to follow the loop, since it selects among the finished buttons. The content
    // callback and `onInsert` can thus run before the caller has received the tab view.
    view->setContentIndex(initial);
    return view;
}

// The callback is asked before anything is touched, so an empty answer leaves both selection and
// content as they were. The index is not checked against the tabs: with three tabs, index 5
// unselects them all but still shows the content the callback returns.
void QKTabView::setContentIndex(int index) {
    if (!contentCallback_) return;
    const Values answer = contentCallback_({Value(index)});
    const auto content = arg(answer, 0).as<DisplayObject>();
    if (!content) return;
    deselectAllButtons(index);
    insertTabViewContent(content);
}

void QKTabView::deselectAllButtons(std::optional<int> index) {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto& button = buttons_[i];
        if (index && *index == static_cast<int>(i) + 1) {
            // This changes the drawing order within the button area only. `buttons_` keeps the tab
            // order, so tab numbers stay valid.
            button->toFront();
            button->setState(Value(true));
        } else {
            button->setState(Value(false));
        }
    }
}

// Null content just empties the area. The old content is removed before the new is inserted, so
// the caller should pass an object other than the one on show.
void QKTabView::insertTabViewContent(const DisplayObjectPtr& content) {
    removeTabViewContent();
    if (!content) return;
    // The flag spares only the anchor; the position is set to (0, 0) in both cases.
    if (!ignoreReferencePoint_) {
        content->setAnchorX(0);
        content->setAnchorY(0);
    }
    contentView_->insert(content);
    content->setPosition(0, 0);
    // Stored before `onInsert` runs, so that callback already gets the new object from
    // `getContent`.
    content_ = content;
    if (callbacks_ && callbacks_->get("onInsert").isFunction())
        callbacks_->get("onInsert").asFunction()({Value(shared_from_this()), Value(content)});
}

void QKTabView::removeTabViewContent() {
    if (!content_) return;
    // This copy keeps the object alive through the callback and `removeSelf`, even if `content_`
    // is changed meanwhile.
    const DisplayObjectPtr content = content_;
    if (callbacks_ && callbacks_->get("onRemove").isFunction())
        callbacks_->get("onRemove").asFunction()({Value(shared_from_this()), Value(content)});
    content->removeSelf();
    // Cleared only if it still holds the object just removed, so content put there by a callback
    // in the meantime is not lost.
    if (content_ == content) content_.reset();
}

// Read from the buttons rather than from a stored number, so it also holds after `selectButton` or
// a state set directly on a button. If several are selected, the lowest tab number wins.
int QKTabView::selectedIndex() const {
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->currentState() == Value(true)) return static_cast<int>(i) + 1;
    return 0;
}

Value QKTabView::getProperty(std::string_view name) const {
    // Scripts get the table itself, not a copy. Its functions are looked up at each insertion and
    // removal, so an `onInsert` replaced there takes effect the next time.
    if (name == "callbacks") return callbacks_ ? Value(callbacks_) : Value();
    if (name == "contentView") return Value(contentView_);
    if (name == "buttonView") return Value(buttonView_);
    if (name == "buttons") {
        // A new list on each read: adding to it or removing from it does not change the tabs,
        // though its entries are the real buttons.
        auto list = Table::make();
        for (const auto& b : buttons_) list->append(Value(b));
        return Value(list);
    }
    if (name == "ignoreReferencePoint") return Value(ignoreReferencePoint_);
    if (name == "contentCallback") return contentCallback_ ? Value(contentCallback_) : Value();
    // Wraps a body as a callable field. The bodies take the tab view as a parameter instead of
    // capturing `this`.
    auto op = [this, name](std::function<Values(QKTabView&, const Values&)> body) {
        return operationField<QKTabView>(*this, kWhere, name, std::move(body));
    };
    auto indexArg = [](const Values& a, const char* what) { return clampToInt(numberArgument(a, 0, what)); };
    if (name == "setContentIndex")
        return op([indexArg](QKTabView& v, const Values& a) -> Values {
            v.setContentIndex(indexArg(a, "setContentIndex"));
            return {};
        });
    if (name == "selectButton")
        return op([indexArg](QKTabView& v, const Values& a) -> Values {
            v.selectButton(indexArg(a, "selectButton"));
            return {};
        });
    if (name == "deselectAllButtons")
        return op([indexArg](QKTabView& v, const Values& a) -> Values {
            // Nil is tested first because it is a valid call here, meaning that no tab stays
            // selected; only otherwise is the argument read as a number.
            if (arg(a, 0).isNil()) v.deselectAllButtons();
            else v.deselectAllButtons(indexArg(a, "deselectAllButtons"));
            return {};
        });
    if (name == "insertTabViewContent")
        return op([](QKTabView& v, const Values& a) -> Values {
            v.insertTabViewContent(arg(a, 0).as<DisplayObject>());
            return {};
        });
    if (name == "removeTabViewContent")
        return op([](QKTabView& v, const Values&) -> Values {
            v.removeTabViewContent();
            return {};
        });
    if (name == "getContent")
        return op(
            [](QKTabView& v, const Values&) -> Values { return {v.getContent() ? Value(v.getContent()) : Value()}; });
    // Names not handled above fall through to the group, so a tab view still answers as an
    // ordinary group.
    return Group::getProperty(name);
}

namespace QKTabViewModule {

// An argument that is not a table is passed on as null, and `new_` then builds a tab view without
// tabs from the defaults alone.
Value makeModule() {
    auto module = Table::make();
    module->set("new", Function::fromValue([](const Values& a) {
                    return Value(QKTabView::new_(arg(a, 0).isTable() ? arg(a, 0).asTable() : nullptr));
                }));
    return Value(module);
}

// The module table is made inside the function handed over, not by this call itself.
void defineModule(const std::string& libPath) {
    QKRequire::defineUnlessDefined(libPath + QKTabView::kModuleName, [](const std::string&) { return makeModule(); });
}

}  // namespace QKTabViewModule
}  // namespace qk
