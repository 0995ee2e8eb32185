/*
 * Turns scheduled local notifications into banners on the stage and, when a banner is clicked,
 * into an event on the runtime. A notification moves one way: from the pending list, which is
 * mirrored in a JSON file, to a banner once the wall clock reaches its time, and then out. The
 * constructor sets aside what fell due before this run, and a frame hook handles the rest while
 * the loop runs. The state lives in a shared Impl that the hook and the tap listeners reach
 * through weak pointers. `takeLaunchNotification` has to be called before the first frame, because
 * that frame turns the missed notifications into banners.
 */
#include "platform/native/LocalNotifications.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/Error.hpp"
#include "platform/Json.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Shapes.hpp"
#include "platform/display/Stage.hpp"
#include "platform/display/TextObject.hpp"
#include "platform/system/Loop.hpp"
#include "platform/system/Runtime.hpp"
#include "platform/system/WallClock.hpp"

namespace qk {

namespace {

// Not owned: the destructor clears it when it still points at the dying object, so `current` does
// not answer a dangling pointer.
LocalNotifications* gCurrent = nullptr;

// With a height of 54 and a margin of 6, the first banner's centre lies 6 + 27 = 33 below the top
// of the screen, and each further banner sits 60 lower.
constexpr double kBannerHeight = 54;
constexpr double kBannerMargin = 6;
const Color kBannerFill{0.15, 0.16, 0.2, 0.94};
const Color kBannerTitle{0.75, 0.78, 0.85, 1};
const Color kBannerText{1, 1, 1, 1};

// Seconds since the epoch of a UTC date table; nothing when it is no date.
std::optional<double> utcTimeOf(const Table& date) {
    DateFields fields;
    try {
        fields = WallClock::fromTable(date);
    } catch (const Error&) {
        return std::nullopt;
    }
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2.
    tm.tm_year = fields.year - 1900;
    tm.tm_mon = fields.month - 1;
    tm.tm_mday = fields.day;
    tm.tm_hour = fields.hour;
    tm.tm_min = fields.min;
    tm.tm_sec = fields.sec;
    // timegm reads the fields as UTC, where mktime would apply the machine's time zone and shift
    // the fire time. It answers -1 on failure, so that value counts as no date.
    const std::time_t t = timegm(&tm);
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return static_cast<double>(t);
}

}  // namespace

struct LocalNotifications::Impl : std::enable_shared_from_this<LocalNotifications::Impl> {
    Loop& loop;
    Runtime& runtime;
    const WallClock& clock;
    Stage& stage;
    Group* layer;
    std::filesystem::path file;
    // In the order of scheduling. Whatever changes this list calls `save` afterwards, so that the
    // file follows it.
    std::vector<PendingNotification> pending;
    // The open banners, oldest first; the place in this list decides the place on the screen.
    std::vector<NotificationBannerPtr> banners;
    // Fell due while the app was closed and not yet shown: shown on the first frame, unless the
    // entry took one as the notification that opened the app.
    std::vector<PendingNotification> missed;
    // A double because it is stored as a JSON number. It is saved with the list, so a later run
    // goes on counting instead of giving out an id that a stored notification still has.
    double nextId = 1;
    Loop::FrameHookId hook = 0;

    Impl(Loop& l, Runtime& r, const WallClock& c, Stage& s, Group* g, std::filesystem::path f)
        : loop(l), runtime(r), clock(c), stage(s), layer(g), file(std::move(f)) {}

    // Runs once, from the constructor, into an empty list. No file yet is the normal first start
    // and leaves the defaults; a file that does not decode to a table is logged and leaves them
    // too.
    void load() {
        if (file.empty() || !std::filesystem::exists(file)) return;
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const auto decoded = json::decode(text.str());
        if (!decoded || !decoded->isTable()) {
            logWarning("LocalNotifications: the stored list is damaged; it counts as empty");
            return;
        }
        const Value& root = *decoded;
        // The counter is brought back to a whole number of at least 1: 4.7 becomes 4, and -3
        // becomes 1. It is read before the list, so it survives even when the list is missing.
        if (root["nextId"].isNumber() && std::isfinite(root["nextId"].asNumber()))
            nextId = std::max(1.0, std::floor(root["nextId"].asNumber()));
        const Value list = root["pending"];
        if (!list.isTable()) return;
        // Lists in a Table count from 1, hence the start at 1 and the inclusive end.
        for (std::size_t i = 1; i <= list.asTable()->length(); ++i) {
            const Value entry = list.asTable()->get(static_cast<double>(i));
            // One bad entry is passed over and the others are still loaded.
            if (!entry["id"].isString() || !entry["fireTime"].isNumber() || !entry["options"].isTable()) continue;
            pending.push_back({entry["id"].asString(), entry["fireTime"].asNumber(), entry["options"].asTable()});
        }
    }

    // Rewrites the whole list. The text goes to a neighbouring "-new" file first and then takes
    // the place of the old one, so a write that fails halfway leaves the previous list readable.
    void save() const {
        if (file.empty()) return;
        auto list = Table::make();
        for (const auto& p : pending) {
            list->append(Value(Table::make({{"id", p.id}, {"fireTime", p.fireTime}, {"options", Value(p.options)}})));
        }
        std::string text;
        std::string error;
        // Encoding comes before any file is touched: options that JSON cannot hold leave the
        // stored list as it was.
        if (!json::tryEncode(Value(Table::make({{"nextId", nextId}, {"pending", Value(list)}})), text, &error)) {
            logError("LocalNotifications: the list could not be written: " + error);
            return;
        }
        // The error_code overloads report instead of throwing. A directory that could not be made
        // shows up below, when the stream fails to open.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        const std::filesystem::path fresh = file.string() + "-new";
        {
            // The inner scope ends the stream's life, which flushes and closes the file before it
            // is renamed.
            std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
            out << text;
            if (!out) {
                logError("LocalNotifications: the list could not be written to " + fresh.string());
                return;
            }
        }
        std::filesystem::rename(fresh, file, ec);
        if (ec) logError("LocalNotifications: the list could not be kept: " + ec.message());
    }

    // Takes the due ones out of the list, the earliest first.
    std::vector<PendingNotification> takeDue() {
        // The clock is read once, so all entries are measured against the same moment.
        const double now = clock.now();
        std::vector<PendingNotification> due;
        // The predicate copies each due entry out while erase_if removes it, so an entry ends up
        // in exactly one of the two lists.
        std::erase_if(pending, [&](const PendingNotification& p) {
            if (p.fireTime > now) return false;
            due.push_back(p);
            return true;
        });
        // The sort is stable: notifications with the same fire time keep the order they had in the
        // list.
        std::stable_sort(due.begin(), due.end(), [](const auto& a, const auto& b) { return a.fireTime < b.fireTime; });
        // Saved before anything is shown, so that a notification already taken does not come up
        // again at the next start. With nothing due the file is not touched.
        if (!due.empty()) save();
        return due;
    }

    // Each banner's parts are built at the coordinates of the top slot, so the group's own
    // position is merely the offset from there: 0 for the first banner, 60 for the second, 120 for
    // the third. Has to run after any change to `banners`.
    void layoutBanners() {
        const Screen& screen = stage.screen();
        double y = screen.screenOriginY() + kBannerMargin + kBannerHeight / 2;
        for (const auto& b : banners) {
            if (b->view_) b->view_->setPosition(0, y - (screen.screenOriginY() + kBannerMargin + kBannerHeight / 2));
            y += kBannerHeight + kBannerMargin;
        }
    }

    // Builds the banner and its view, adds it last and lays the row out again. `fromClosedApp` is
    // kept on the banner because the event is not made until the click.
    void show(const PendingNotification& p, bool fromClosedApp) {
        auto banner = std::make_shared<NotificationBanner>();
        banner->id_ = p.id;
        banner->alert_ = p.options->get("alert").stringOr("");
        banner->options_ = p.options;
        banner->fromClosedApp_ = fromClosedApp;

        const Screen& screen = stage.screen();
        const double w = screen.actualContentWidth() - 2 * kBannerMargin;
        const double cx = screen.screenOriginX() + screen.actualContentWidth() / 2;
        const double cy = screen.screenOriginY() + kBannerMargin + kBannerHeight / 2;
        auto view = std::make_shared<Group>();
        auto box = std::make_shared<RoundedRect>(w, kBannerHeight, 9);
        box->setPosition(cx, cy);
        box->setFillColor(kBannerFill);
        box->setHitTestable(true);
        // The listener is held by the box, which the banner holds through its view. A strong
        // pointer to the banner here would close a circle and keep all of them alive.
        std::weak_ptr<Impl> self = weak_from_this();
        std::weak_ptr<NotificationBanner> weakBanner = banner;
        // Touches on the box are answered with true and do nothing else; the click comes from the
        // tap.
        box->addEventListener("touch", Function::fromValue([](const Values&) { return Value(true); }));
        box->addEventListener("tap", Function::fromValue([self, weakBanner](const Values&) {
                                  auto impl = self.lock();
                                  auto b = weakBanner.lock();
                                  // A tap that arrives after the service or the banner has gone
                                  // does nothing.
                                  if (impl && b) impl->click(b);
                                  return Value(true);
                              }));
        view->insert(box);

        TextOptions titleOptions;
        titleOptions.text = "NOTIFICATION";
        titleOptions.fontSize = 10;
        titleOptions.font = Fonts::kSystemFontBold;
        auto title = std::make_shared<TextObject>(titleOptions);
        title->setFillColor(kBannerTitle);
        title->setAnchorX(0);
        // The text is anchored at its left edge, 12 inside the box. For a screen 320 wide starting
        // at 0, w is 308 and cx is 160, so it begins at 160 - 154 + 12 = 18; the message's width
        // of w - 24 leaves the same 12 on the right.
        title->setPosition(cx - w / 2 + 12, cy - 13);
        view->insert(title);

        TextOptions textOptions;
        // An empty alert is drawn as a single space; `alert_` itself stays empty.
        textOptions.text = banner->alert_.empty() ? " " : banner->alert_;
        textOptions.fontSize = 13;
        textOptions.width = w - 24;
        auto text = std::make_shared<TextObject>(textOptions);
        text->setFillColor(kBannerText);
        text->setAnchorX(0);
        text->setPosition(cx - w / 2 + 12, cy + 8);
        view->insert(text);

        banner->view_ = view;
        if (layer) layer->insert(view);
        else stage.insert(view);
        banners.push_back(banner);
        layoutBanners();
        logInfo("LocalNotifications: showing '" + banner->alert_ + "'");
    }

    // Both `click` and `dismiss` end here, and the open flag goes down first, so a second call for
    // the same banner answers false. `b` must not refer to an element of `banners` itself, since
    // the erase moves those elements.
    bool close(const NotificationBannerPtr& b) {
        if (!b || !b->open_) return false;
        b->open_ = false;
        if (b->view_) b->view_->removeSelf();
        b->view_.reset();
        std::erase(banners, b);
        layoutBanners();
        return true;
    }

    bool click(const NotificationBannerPtr& b) {
        // The banner is closed before the event goes out, so a listener that clicks it again gets
        // false and the event is delivered once. Closing leaves `options_` in place for the event.
        if (!close(b)) return false;
        const TablePtr event = eventOf(b->options_, b->fromClosedApp_);
        runGuarded([&] { runtime.dispatchEvent(event); });
        return true;
    }

    // Tells the loop whether `frame` would show something, without changing anything. Its test
    // `fireTime <= now` has to stay the counterpart of the `fireTime > now` in `takeDue`;
    // otherwise the loop would wake for nothing or sleep past a due notification.
    bool hasWork() const {
        if (!missed.empty()) return true;
        const double now = clock.now();
        return std::any_of(pending.begin(), pending.end(), [now](const PendingNotification& p) { return p.fireTime <= now; });
    }

    void frame() {
        if (!missed.empty()) {
            // The list is emptied before the first banner is built, and the clear is there because
            // a moved-from vector has no promised content.
            auto shown = std::move(missed);
            missed.clear();
            for (const auto& p : shown) show(p, true);
        }
        for (const auto& p : takeDue()) show(p, false);
    }
};

LocalNotifications::LocalNotifications(Loop& loop, Runtime& runtime, const WallClock& clock, Stage& stage, Group* layer,
                                       std::filesystem::path storeFile)
    : impl_(std::make_shared<Impl>(loop, runtime, clock, stage, layer, std::move(storeFile))) {
    impl_->load();
    // Has to happen before the hook can run: whatever is still pending at the first frame is shown
    // as having come due while the app ran, and its event would say "active" instead of
    // "inactive".
    impl_->missed = impl_->takeDue();
    // The hook holds the Impl weakly, so the loop does not prolong its life.
    std::weak_ptr<Impl> weak = impl_;
    impl_->hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->frame();
        },
        // A frame has work only when a banner is to show: an idle app is not woken otherwise.
        [weak] {
            auto impl = weak.lock();
            return impl && impl->hasWork();
        });
}

LocalNotifications::~LocalNotifications() {
    impl_->loop.removeFrameHook(impl_->hook);
    // Goes over a copy, because `close` erases from the list being walked; the copy also keeps
    // each banner alive during its own call.
    for (const auto& b : std::vector<NotificationBannerPtr>(impl_->banners)) impl_->close(b);
    if (gCurrent == this) gCurrent = nullptr;
}

LocalNotifications* LocalNotifications::current() { return gCurrent; }
void LocalNotifications::setCurrent(LocalNotifications* notifications) { gCurrent = notifications; }

std::string LocalNotifications::schedule(const Value& when, const Value& options) {
    if (!options.isNil() && !options.isTable())
        throw Error("scheduleNotification: options must be a table, got " + std::string(options.typeName()));
    // The deep copy cuts the tie to the caller's table, so later changes to it do not reach the
    // notification. Nil options become an empty table.
    const TablePtr copy = options.isTable() ? options.asTable()->deepcopy() : Table::make();
    if (when.isNumber()) {
        const double seconds = when.asNumber();
        // Zero is allowed: the fire time is then the present moment, and the banner comes with the
        // next frame that runs.
        if (!std::isfinite(seconds) || seconds < 0)
            throw Error("scheduleNotification: the delay must be a finite number of seconds >= 0, got " +
                        when.toString());
        return scheduleAt(impl_->clock.now() + seconds, copy);
    }
    if (when.isTable()) {
        const auto time = utcTimeOf(*when.asTable());
        if (!time) throw Error("scheduleNotification: the date table is not a date");
        // A date in the past is accepted as well and is due at once.
        return scheduleAt(*time, copy);
    }
    throw Error("scheduleNotification: expected a number of seconds or a UTC date table, got " +
                std::string(when.typeName()));
}

// Unlike `schedule`, this keeps the very table it is given, so the caller should not change it
// afterwards. A null one is replaced by an empty table, because `show` reads the options without a
// check.
std::string LocalNotifications::scheduleAt(double fireTime, const TablePtr& options) {
    const std::string id = "notification-" + json::keyText(impl_->nextId);
    // Raised before the save, so that the file holds the next free number together with the new
    // entry.
    impl_->nextId += 1;
    impl_->pending.push_back({id, fireTime, options ? options : Table::make()});
    impl_->save();
    return id;
}

// Looks at the pending list alone: banners already shown and missed notifications waiting for the
// first frame stay. A value that is neither nil nor text cancels nothing and gives 0.
std::size_t LocalNotifications::cancel(const Value& id) {
    const std::size_t before = impl_->pending.size();
    if (id.isNil()) {
        impl_->pending.clear();
    } else if (id.isString()) {
        std::erase_if(impl_->pending, [&](const PendingNotification& p) { return p.id == id.asString(); });
    }
    const std::size_t gone = before - impl_->pending.size();
    if (gone > 0) impl_->save();
    return gone;
}

std::vector<PendingNotification> LocalNotifications::pending() const { return impl_->pending; }
std::vector<NotificationBannerPtr> LocalNotifications::banners() const { return impl_->banners; }

bool LocalNotifications::click(const NotificationBannerPtr& banner) { return impl_->click(banner); }
bool LocalNotifications::dismiss(const NotificationBannerPtr& banner) { return impl_->close(banner); }

std::optional<TablePtr> LocalNotifications::takeLaunchNotification() {
    if (impl_->missed.empty()) return std::nullopt;
    // `takeDue` sorted the list earliest first, so the last one is the newest. With missed fire
    // times 100, 200 and 300, this takes 300, and the first frame shows banners for 100 and 200.
    const PendingNotification newest = impl_->missed.back();
    impl_->missed.pop_back();
    return eventOf(newest.options, true);
}

void LocalNotifications::update() { impl_->frame(); }

// Null options give an event with just the three fixed fields.
TablePtr LocalNotifications::eventOf(const TablePtr& options, bool fromClosedApp) {
    auto event = Table::make(
        {{"name", "notification"}, {"type", "local"}, {"applicationState", fromClosedApp ? "inactive" : "active"}});
    if (options) {
        for (const char* key : {"alert", "badge", "sound"}) event->set(key, options->get(key));
        const Value custom = options->get("custom");
        // The listener gets a copy of `custom`, so changing it leaves the kept options alone. A
        // `custom` that is no table becomes an empty one, so listeners can index it without a
        // check.
        event->set("custom", custom.isTable() ? Value(custom.asTable()->deepcopy()) : Value(Table::make()));
    }
    return event;
}

}  // namespace qk
