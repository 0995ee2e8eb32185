/*
 * Moves number properties of targets along easings, frame by frame. Starting a tween only queues
 * it with its tracks; a later step begins it once the delay has passed, writes the eased values,
 * handles repeats and drops ended tweens from the list. Cancelling, pausing and resuming change a
 * tween's flags and times at once and run its callback. Callbacks may re-enter the service, so
 * loops that run them go over copies of the list, and a step looks at the tween's state again
 * before it goes on after one.
 */
#include "platform/tween/Transitions.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/UnhandledError.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

// Not owned; the destructor of the service it points to clears it.
Transitions* gCurrent = nullptr;

// Holds the object weakly, so a tween does not prolong its life. The raw pointer is kept for
// comparing identities even after the object is gone and is not dereferenced. An object that is
// finalized but still referenced elsewhere counts as dead too.
class DisplayTarget final : public TweenTarget {
public:
    explicit DisplayTarget(const DisplayObjectPtr& object) : object_(object), raw_(object.get()) {}
    std::optional<double> get(const std::string& name) const override {
        auto o = object_.lock();
        if (!o) return std::nullopt;
        Value v = o->getProperty(name);
        if (!v.isNumber()) return std::nullopt;
        return v.asNumber();
    }
    void set(const std::string& name, double value) override {
        if (auto o = object_.lock()) o->setProperty(name, Value(value));
    }
    bool alive() const override {
        auto o = object_.lock();
        return o && !o->isFinalized();
    }
    Value value() const override { return Value(std::static_pointer_cast<Object>(object_.lock())); }
    const void* raw() const { return raw_; }

private:
    std::weak_ptr<DisplayObject> object_;
    const void* raw_;
};

class TableTarget final : public TweenTarget {
public:
    explicit TableTarget(TablePtr table) : table_(std::move(table)) {}
    std::optional<double> get(const std::string& name) const override {
        Value v = table_->get(name);
        if (!v.isNumber()) return std::nullopt;
        return v.asNumber();
    }
    void set(const std::string& name, double value) override { table_->set(name, value); }
    Value value() const override { return Value(table_); }

private:
    TablePtr table_;
};

// What `cancel (target)` and the like compare: the display object, the table or the program's
// target object.
const void* identityOf(const TweenTarget& t) {
    // Every tween started on a display object gets a wrapper of its own, so wrappers cannot be
    // compared; the object behind them is. A program target whose value has no identity falls back
    // to its own address.
    if (auto* d = dynamic_cast<const DisplayTarget*>(&t)) return d->raw();
    Value v = t.value();
    return v.identity() ? v.identity() : &t;
}

bool isReserved(const std::string& key) {
    // Keys that are options, not properties. A new option needs its name here or its own branch in
    // `TweenParams::fromValue`, or a number under it would be animated.
    static const std::set<std::string> reserved = {"time",     "delay",   "transition", "iterations",
                                                   "delta",    "tag",     "onStart",    "onComplete",
                                                   "onCancel", "onPause", "onResume",   "onRepeat"};
    return reserved.count(key) > 0;
}

void call(const TweenParams::Callback& cb, const Value& target) {
    if (cb) runGuarded([&] { cb(target); });
}

}  // namespace

std::shared_ptr<TweenTarget> TweenTarget::of(const std::shared_ptr<DisplayObject>& object) {
    if (!object) return nullptr;
    return std::make_shared<DisplayTarget>(object);
}

std::shared_ptr<TweenTarget> TweenTarget::of(const TablePtr& table) {
    if (!table) return nullptr;
    return std::make_shared<TableTarget>(table);
}

std::shared_ptr<TweenTarget> TweenTarget::fromValue(const Value& value) {
    if (value.isTable()) return of(value.asTable());
    // A program's own target is passed on as it is, without a wrapper, so its tweens share the one
    // object.
    if (auto custom = value.as<TweenTarget>()) return custom;
    if (auto display = value.as<DisplayObject>()) return of(display);
    return nullptr;
}

Value Tween::target() const {
    // For a dissolve this is the object that fades out, as that is the first track.
    if (tracks_.empty() || !tracks_[0].target->alive()) return Value();
    return tracks_[0].target->value();
}

TweenParams TweenParams::fromValue(const Value& given) {
    if (!given.isTable()) throw Error("transition params table expected, got " + std::string(given.typeName()));
    const TablePtr& params = given.asTable();
    TweenParams p;
    // Anything but a function gives an empty callback, which `call` skips.
    auto callback = [](const Value& v) -> Callback {
        if (!v.isFunction()) return nullptr;
        Function fn = v.asFunction();
        return [fn](const Value& target) { fn.call(target); };
    };
    params->forEach([&](const Value& key, const Value& value) {
        if (!key.isString()) return true;
        const std::string& k = key.asString();
        if (k == "time") p.time = value.numberOr(p.time);
        else if (k == "delay") p.delay = value.numberOr(0);
        else if (k == "iterations") p.iterations = clampToInt(value.numberOr(1));
        else if (k == "delta") p.delta = value.truthy();
        else if (k == "tag") p.tag = value.isString() ? value.asString() : std::string();
        else if (k == "transition") {
            // An unknown name leaves the easing empty, and `start` then fills in linear.
            if (auto e = easing::fromValue(value)) {
                p.easing = *e;
            } else if (!value.isNil()) {
                logWarning("transition: unknown easing " + value.toString() + "; linear is used");
            }
        } else if (k == "onStart") p.onStart = callback(value);
        else if (k == "onComplete") p.onComplete = callback(value);
        else if (k == "onCancel") p.onCancel = callback(value);
        else if (k == "onPause") p.onPause = callback(value);
        else if (k == "onResume") p.onResume = callback(value);
        else if (k == "onRepeat") p.onRepeat = callback(value);
        else if (!isReserved(k) && value.isNumber()) p.properties.emplace_back(k, value.asNumber());
        return true;
    });
    return p;
}

// Kept apart from the service so that the frame hooks can refer to it weakly. The list holds
// tweens in the order they were started; an ended one stays in it until the next step removes it,
// so code that reads the list must check `hasEnded`.
struct Transitions::Impl {
    Loop& loop;
    std::vector<TweenPtr> running;
    Loop::FrameHookId hook = 0;

    explicit Impl(Loop& l) : loop(l) {}

    // Fills in the tween and queues it without touching the target; start values are read later,
    // in `begin`.
    TweenPtr start(bool fromMode, std::vector<Tween::Track> tracks, TweenParams params) {
        auto tween = std::shared_ptr<Tween>(new Tween());
        tween->fromMode_ = fromMode;
        tween->tracks_ = std::move(tracks);
        tween->tag_ = params.tag;
        // The negated comparison catches NaN as well as negative numbers. Those and infinity
        // become 0, so such a tween goes to its end values in its first step.
        if (!(params.time >= 0) || !std::isfinite(params.time)) params.time = 0;
        if (!(params.delay >= 0) || !std::isfinite(params.delay)) params.delay = 0;
        if (!params.easing) params.easing = easing::linear;
        tween->params_ = std::move(params);
        tween->startTime_ = loop.now() + tween->params_.delay;
        running.push_back(tween);
        return tween;
    }

    static void begin(Tween& tw) {
        tw.started_ = true;
        // Must come before the loop below, which reads the current alpha as the start value: the
        // incoming object then fades from 0 to 1 whatever its alpha was.
        if (tw.dissolve_ && tw.tracks_.size() == 2) tw.tracks_[1].target->set("alpha", 0);
        for (auto& track : tw.tracks_) {
            track.names.clear();
            track.begin.clear();
            track.end.clear();
            for (const auto& [name, given] : track.given) {
                std::optional<double> now = track.target->get(name);
                if (!now) {
                    logWarning("transition: the target has no number '" + name + "'; it is left out");
                    // Skipped before anything is pushed, so names, begin and end stay parallel.
                    continue;
                }
                // With x at 100 and 30 given, `to` runs from 100 to 30 and `from` from 30 to 100.
                // With delta the other value is 130, so `to` runs from 100 to 130 and `from` from
                // 130 to 100.
                const double other = tw.params_.delta ? *now + given : given;
                track.names.push_back(name);
                track.begin.push_back(tw.fromMode_ ? other : *now);
                track.end.push_back(tw.fromMode_ ? *now : other);
            }
        }
    }

    static void apply(Tween& tw, double t) {
        const double d = tw.params_.time;
        for (auto& track : tw.tracks_) {
            for (std::size_t i = 0; i < track.names.size(); ++i) {
                // Easings take the change, not the end value. `stepOne` calls this only with a
                // positive time and t below it, so the curves do not divide by zero.
                const double b = track.begin[i], c = track.end[i] - track.begin[i];
                track.target->set(track.names[i], tw.params_.easing(t, d, b, c));
            }
        }
    }

    // Writes the stored end values without asking the easing, so rounding, or a custom easing that
    // ends elsewhere, does not show in the final value.
    static void applyEnd(Tween& tw) {
        for (auto& track : tw.tracks_) {
            for (std::size_t i = 0; i < track.names.size(); ++i) track.target->set(track.names[i], track.end[i]);
        }
    }

    static void applyBegin(Tween& tw) {
        for (auto& track : tw.tracks_) {
            for (std::size_t i = 0; i < track.names.size(); ++i) track.target->set(track.names[i], track.begin[i]);
        }
    }

    static bool targetsAlive(const Tween& tw) {
        return std::all_of(tw.tracks_.begin(), tw.tracks_.end(),
                           [](const Tween::Track& t) { return t.target->alive(); });
    }

    // Unlike `Tween::target`, this does not ask whether the target is alive, so onCancel still
    // receives a display object that is finalized but still referenced.
    static Value callbackTarget(const Tween& tw) {
        return tw.tracks_.empty() ? Value() : tw.tracks_[0].target->value();
    }

    bool cancelOne(const TweenPtr& tw) {
        if (!tw || tw->hasEnded()) return false;
        // Set before the callback runs, so a callback that cancels the same tween again gets false
        // instead of recursing.
        tw->cancelled_ = true;
        call(tw->params_.onCancel, callbackTarget(*tw));
        return true;
    }

    bool pauseOne(const TweenPtr& tw) {
        if (!tw || tw->hasEnded() || tw->paused_) return false;
        tw->paused_ = true;
        tw->pausedAt_ = loop.now();
        call(tw->params_.onPause, callbackTarget(*tw));
        return true;
    }

    bool resumeOne(const TweenPtr& tw) {
        if (!tw || tw->hasEnded() || !tw->paused_) return false;
        tw->paused_ = false;
        // Moves the start by the length of the pause. A tween begun at 1000, paused at 1200 and
        // resumed at 1700 now starts at 1500 and goes on from 200. A pause during the delay works
        // the same way.
        tw->startTime_ += loop.now() - tw->pausedAt_;
        call(tw->params_.onResume, callbackTarget(*tw));
        return true;
    }

    void stepOne(const TweenPtr& tw, double now) {
        if (tw->hasEnded()) return;
        // Tested before the pause, so a paused tween whose target is gone is cancelled as well.
        if (!targetsAlive(*tw)) {
            cancelOne(tw);
            return;
        }
        if (tw->paused_) return;
        const double local = now - tw->startTime_;
        if (local < 0) return;
        if (!tw->started_) {
            begin(*tw);
            // The jump to the given values comes before onStart, so that callback already sees
            // them.
            if (tw->fromMode_) applyBegin(*tw);
            call(tw->params_.onStart, callbackTarget(*tw));
            // onStart may have cancelled or paused the tween; nothing more may be written then.
            if (tw->hasEnded() || tw->paused_) return;
        }
        const double d = tw->params_.time;
        const int runs = tw->params_.iterations;
        // Each pass settles one run, so a long frame can finish several. With time 100, 3
        // iterations and 250 elapsed, two runs are passed, onRepeat is called twice, and the third
        // run is applied at 50.
        for (;;) {
            const double inRun = local - tw->iteration_ * d;
            if (d > 0 && inRun < d) {
                apply(*tw, inRun);
                return;
            }
            // With 0 or fewer runs this is not met, and the tween repeats until it is cancelled.
            if (runs > 0 && tw->iteration_ + 1 >= runs) {
                applyEnd(*tw);
                // Marked as ended before onComplete, so cancelling or pausing it from there has no
                // effect.
                tw->completed_ = true;
                call(tw->params_.onComplete, callbackTarget(*tw));
                return;
            }
            // A zero time with several iterations ends here too, in its first step and without
            // onRepeat.
            if (d <= 0) {
                // A zero-time tween that repeats for ever would never end a step: it stops at its end.
                applyEnd(*tw);
                tw->completed_ = true;
                call(tw->params_.onComplete, callbackTarget(*tw));
                return;
            }
            ++tw->iteration_;
            // The values stored by `begin` are used again, not read anew, so a delta of 30 from
            // 100 runs from 100 to 130 each time and does not add up.
            applyBegin(*tw);
            call(tw->params_.onRepeat, callbackTarget(*tw));
            if (tw->hasEnded() || tw->paused_) return;
        }
    }

    // A step changes something while a tween runs (or waits out its delay), or when a paused one has
    // lost its target (it is cancelled then).
    bool hasFrameWork() const {
        return std::any_of(running.begin(), running.end(),
                           [](const TweenPtr& tw) { return !tw->hasEnded() && (!tw->paused_ || !targetsAlive(*tw)); });
    }

    void step() {
        // Read once, so tweens of one step share the same time however long the callbacks take.
        const double now = loop.now();
        // A callback may start a tween, and growing the list would invalidate an iteration over
        // it. The copy also keeps each tween alive while it is stepped.
        const std::vector<TweenPtr> snapshot = running;
        for (const auto& tw : snapshot) stepOne(tw, now);
        // Works on the list itself, not the copy, so tweens started during the step are kept.
        std::erase_if(running, [](const TweenPtr& tw) { return tw->hasEnded(); });
    }

    template <class F>
    int each(const Value& what, F&& f) {
        // Calls f, which answers 1 or 0, on the matching tweens and adds up the results. A string
        // is taken as a tag, and a value without an identity matches nothing.
        const std::vector<TweenPtr> snapshot = running;
        int n = 0;
        if (what.isNil()) {
            for (const auto& tw : snapshot) n += f(tw);
        } else if (auto tw = what.as<Tween>()) {
            n += f(tw);
        } else if (what.isString()) {
            for (const auto& t : snapshot) {
                if (t->tag_ == what.asString()) n += f(t);
            }
        } else if (const void* id = what.identity()) {
            for (const auto& t : snapshot) {
                // A dissolve matches through either of its two objects and counts once, so
                // cancelling by one of them stops both fades.
                const bool match = std::any_of(t->tracks_.begin(), t->tracks_.end(),
                                               [&](const Tween::Track& tr) { return identityOf(*tr.target) == id; });
                if (match) n += f(t);
            }
        }
        return n;
    }
};

Transitions::Transitions(Loop& loop) : impl_(std::make_shared<Impl>(loop)) {
    // The hooks hold the state weakly, so they do not keep it alive. Locking it for a step keeps
    // it valid to the end of that step, even if a callback destroys the service.
    std::weak_ptr<Impl> weak = impl_;
    impl_->hook = loop.addFrameHook(
        [weak] {
            if (auto impl = weak.lock()) impl->step();
        },
        [weak] {
            auto impl = weak.lock();
            return impl && impl->hasFrameWork();
        });
}

Transitions::~Transitions() {
    impl_->loop.removeFrameHook(impl_->hook);
    if (gCurrent == this) gCurrent = nullptr;
}

Transitions* Transitions::current() { return gCurrent; }
void Transitions::setCurrent(Transitions* transitions) { gCurrent = transitions; }

TweenPtr Transitions::to(const TweenTargetPtr& target, TweenParams params) {
    if (!target) throw Error("transition target expected, got nil");
    Tween::Track track;
    track.target = target;
    // Copied before params is moved into `start` below.
    track.given = params.properties;
    return impl_->start(false, {std::move(track)}, std::move(params));
}

TweenPtr Transitions::from(const TweenTargetPtr& target, TweenParams params) {
    if (!target) throw Error("transition target expected, got nil");
    Tween::Track track;
    track.target = target;
    track.given = params.properties;
    return impl_->start(true, {std::move(track)}, std::move(params));
}

TweenPtr Transitions::dissolve(const std::shared_ptr<DisplayObject>& out, const std::shared_ptr<DisplayObject>& in,
                               double time, double delay) {
    if (!out || !in) throw Error("dissolve expects two display objects");
    Tween::Track fadeOut{TweenTarget::of(out), {{"alpha", 0.0}}, {}, {}, {}};
    Tween::Track fadeIn{TweenTarget::of(in), {{"alpha", 1.0}}, {}, {}, {}};
    TweenParams params;
    params.time = time;
    params.delay = delay;
    auto tween = impl_->start(false, {std::move(fadeOut), std::move(fadeIn)}, std::move(params));
    // Can be set after `start` because that only queues the tween; `begin` reads the flag in a
    // later step.
    tween->dissolve_ = true;
    return tween;
}

namespace {

TweenTargetPtr targetArgument(const Value& target, const char* fn, int position = 1) {
    auto t = TweenTarget::fromValue(target);
    if (!t) throw badArgumentType(position, fn, "display object or table", target);
    return t;
}

const Value& paramsArgument(const Value& params, const char* fn) {
    if (!params.isTable()) throw badArgumentType(2, fn, "table", params);
    return params;
}

}  // namespace

Value Transitions::to(const Value& target, const Value& params) {
    // The target is checked first, so when both arguments are wrong the error names the first.
    auto t = targetArgument(target, "to");
    return Value(to(t, TweenParams::fromValue(paramsArgument(params, "to"))));
}

Value Transitions::from(const Value& target, const Value& params) {
    auto t = targetArgument(target, "from");
    return Value(from(t, TweenParams::fromValue(paramsArgument(params, "from"))));
}

Value Transitions::dissolve(const Value& out, const Value& in, const Value& time, const Value& delay) {
    auto a = out.as<DisplayObject>();
    auto b = in.as<DisplayObject>();
    if (!a) throw badArgumentType(1, "dissolve", "display object", out);
    if (!b) throw badArgumentType(2, "dissolve", "display object", in);
    return Value(dissolve(a, b, time.numberOr(500), delay.numberOr(0)));
}

int Transitions::cancel(const Value& what) {
    return impl_->each(what, [this](const TweenPtr& t) { return impl_->cancelOne(t) ? 1 : 0; });
}
int Transitions::pause(const Value& what) {
    return impl_->each(what, [this](const TweenPtr& t) { return impl_->pauseOne(t) ? 1 : 0; });
}
int Transitions::resume(const Value& what) {
    return impl_->each(what, [this](const TweenPtr& t) { return impl_->resumeOne(t) ? 1 : 0; });
}
int Transitions::cancel(const TweenPtr& tween) { return impl_->cancelOne(tween) ? 1 : 0; }
int Transitions::pause(const TweenPtr& tween) { return impl_->pauseOne(tween) ? 1 : 0; }
int Transitions::resume(const TweenPtr& tween) { return impl_->resumeOne(tween) ? 1 : 0; }

std::size_t Transitions::runningCount() const {
    // Filters out ended tweens, which stay in the list until the next step.
    return static_cast<std::size_t>(
        std::count_if(impl_->running.begin(), impl_->running.end(), [](const TweenPtr& t) { return !t->hasEnded(); }));
}

void Transitions::step() { impl_->step(); }

}  // namespace qk
