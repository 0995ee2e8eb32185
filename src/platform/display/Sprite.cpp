/*
 * Turns sequence tables into checked frame lists and moves sprites through them against a clock
 * handed in from outside. Table data passes through `fromValue`, and the constructor then expands
 * and checks the sequences, so playback can index frames without range checks of its own. Progress
 * is a step within the current pass, which `positionAt` maps to a frame list index and `show`
 * turns into a picture. `play` enters the sprite in a shared list of weak references that
 * `advanceAll` walks and prunes, while `pause` and `setSequence` merely clear flags and leave the
 * entry for that pruning.
 */
#include "platform/display/Sprite.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Error.hpp"
#include "platform/OptionReader.hpp"

namespace qk {

namespace {

// Entries are weak, so being listed does not keep a sprite alive; dead ones are dropped by the
// next `advanceAll`.
std::vector<std::weak_ptr<Sprite>>& playingSprites() {
    static std::vector<std::weak_ptr<Sprite>> sprites;
    return sprites;
}

std::string label(const std::string& name) { return "sequence \"" + name + "\""; }

// "newSprite: sequence \"walk\" needs a whole number `start`, got 1.5": the sprite's texts name the
// sequence first.
std::string sequenceWording(const Misuse& m) {
    return std::string(m.where) + " needs a whole number `" + std::string(m.field) + "`, got " + m.got.toString();
}

// `position` counts from 1 and identifies the sequence in errors until a non-empty name is known.
// Frame indexes are not compared with a sheet here; `prepared` does that once the sprite's sheet
// is at hand.
SpriteSequence parseSequence(const Value& data, std::size_t position) {
    const std::string where = "sequence " + std::to_string(position);
    if (!data.isTable()) throw Error("newSprite: " + where + " is not a table: " + data.toString());
    const TablePtr& t = data.asTable();
    SpriteSequence s;
    const Value name = t->get("name");
    if (!name.isNil() && !name.isString()) throw Error("newSprite: " + where + " has a `name` that is not a string");
    s.name = name.stringOr("");
    const std::string here = s.name.empty() ? where : label(s.name);
    const OptionReader read("newSprite: " + here, data, &sequenceWording);

    const Value frames = t->get("frames");
    // `frames` wins over `start` and `count`: when it is present the other two are not even read.
    if (!frames.isNil()) {
        if (!frames.isTable() || frames.asTable()->length() == 0) {
            throw Error("newSprite: " + here + " needs `frames` to be a list of frame indexes");
        }
        for (const Value& f : frames.asTable()->listValues()) s.frames.push_back(read.wholeNumberOf(f, "frames"));
        s.count = static_cast<int>(s.frames.size());
    } else {
        const Value start = t->get("start");
        if (start.isNil()) throw Error("newSprite: " + here + " needs `start` or `frames`");
        s.start = read.wholeNumberOf(start, "start");
        s.count = read.wholeNumber("count", 1);
        if (s.count < 1) throw Error("newSprite: " + here + " needs a `count` of at least 1");
    }

    const Value time = t->get("time");
    if (!time.isNil()) {
        // Written as a negated `>=` so that NaN, which fails every comparison, is rejected along
        // with negative numbers.
        if (!time.isNumber() || !(time.asNumber() >= 0) || !std::isfinite(time.asNumber())) {
            throw Error("newSprite: " + here + " needs a `time` of 0 or more milliseconds, got " + time.toString());
        }
        s.time = time.asNumber();
    }
    if (read.has("loopCount")) {
        s.loopCount = read.wholeNumber("loopCount", s.loopCount);
        if (s.loopCount < 0) throw Error("newSprite: " + here + " needs a `loopCount` of 0 or more");
    }
    const Value direction = t->get("loopDirection");
    if (!direction.isNil()) {
        if (direction == Value("forward")) {
            s.loopDirection = SpriteSequence::Direction::Forward;
        } else if (direction == Value("bounce")) {
            s.loopDirection = SpriteSequence::Direction::Bounce;
        } else {
            throw Error("newSprite: " + here + " has `loopDirection` " + direction.toString() +
                        "; it must be \"forward\" or \"bounce\"");
        }
    }
    const Value sheet = t->get("sheet");
    if (!sheet.isNil()) {
        s.sheet = sheet.as<ImageSheet>();
        if (!s.sheet) throw Error("newSprite: " + here + " has a `sheet` that is not an image sheet");
    }
    return s;
}

// Expands start and count into the frame list and checks every frame against its sheet.
std::vector<SpriteSequence> prepared(const ImageSheetPtr& sheet, std::vector<SpriteSequence> sequences) {
    // These checks do not rely on `parseSequence`, because sequences can also be built in code and
    // passed straight to the constructor.
    if (!sheet) throw Error("newSprite: no image sheet");
    if (sequences.empty()) throw Error("newSprite: no sequences");
    for (SpriteSequence& s : sequences) {
        if (s.frames.empty()) {
            if (s.count < 1) throw Error("newSprite: " + label(s.name) + " needs a `count` of at least 1");
            for (int i = 0; i < s.count; ++i) s.frames.push_back(s.start + i);
        }
        // Brings `count` in line with the list, whichever way the frames were given.
        s.count = static_cast<int>(s.frames.size());
        const ImageSheet& own = s.sheet ? *s.sheet : *sheet;
        for (int f : s.frames) {
            if (f < 1 || f > own.frameCount()) {
                throw Error("newSprite: " + label(s.name) + " uses frame " + std::to_string(f) +
                            ", but its sheet has frames 1.." + std::to_string(own.frameCount()));
            }
        }
    }
    return sequences;
}

}  // namespace

// A table whose entry 1 is itself a table is read as a list of sequences; anything else is read as
// one sequence. An empty table therefore fails with the message about a missing `start` or
// `frames`.
std::vector<SpriteSequence> SpriteSequence::fromValue(const Value& sequenceData) {
    if (!sequenceData.isTable())
        throw Error("newSprite: sequence data must be a table, got " + sequenceData.toString());
    const TablePtr& t = sequenceData.asTable();
    std::vector<SpriteSequence> out;
    if (t->get(1).isTable()) {
        const Values list = t->listValues();
        for (std::size_t i = 0; i < list.size(); ++i) out.push_back(parseSequence(list[i], i + 1));
    } else {
        out.push_back(parseSequence(sequenceData, 1));
    }
    return out;
}

Sprite::Sprite(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences)
    : Sprite(sheet, prepared(sheet, std::move(sequences)), 0) {}

// The unnamed int only tells this overload from the public one. The base class is initialised
// before the members, so `checked` is still intact when its first sequence is read and is moved
// from afterwards.
Sprite::Sprite(const ImageSheetPtr& sheet, std::vector<SpriteSequence>&& checked, int)
    : ImageObject(checked.front().sheet ? checked.front().sheet : sheet, checked.front().frames.front()),
      sheet0_(sheet),
      sequences_(std::move(checked)) {}

Sprite::~Sprite() = default;

// A bounce shows both end frames once per pass: 4 frames give 2 * 4 - 2 = 6 steps. A single frame
// must stay at 1, since the formula would give 0 and `advance` divides by this length.
long Sprite::passLength() const {
    const long n = static_cast<long>(current().frames.size());
    if (current().loopDirection == SpriteSequence::Direction::Bounce && n > 1) return 2 * n - 2;
    return n;
}

// Steps from n on run backwards. With 3 frames, step 3 gives 2 * 3 - 2 - 3 = 1, the second frame
// again.
int Sprite::positionAt(long step) const {
    const long n = static_cast<long>(current().frames.size());
    if (step < n) return static_cast<int>(step);
    return static_cast<int>(2 * n - 2 - step);
}

void Sprite::show(int position) {
    const SpriteSequence& s = current();
    const ImageSheetPtr& sheet = s.sheet ? s.sheet : sheet0_;
    const int index = s.frames[static_cast<std::size_t>(position)];
    // Skips the call when the same frame of the same sheet is already shown.
    if (this->sheet() != sheet || frameIndex() != index) showFrame(sheet, index);
}

int Sprite::frame() const { return positionAt(inPass_) + 1; }

void Sprite::setSequence(const std::string& name) {
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        // With duplicate names the first match is taken. Nothing has changed yet if the search
        // ends in the error below.
        if (sequences_[i].name != name) continue;
        sequence_ = static_cast<int>(i);
        inPass_ = 0;
        passes_ = 0;
        carry_ = 0;
        playing_ = false;
        beganPending_ = false;
        ended_ = false;
        lastMs_.reset();
        show(0);
        return;
    }
    throw Error("Sprite: no sequence named \"" + name + "\"");
}

void Sprite::setFrame(int index) {
    if (index < 1 || index > numFrames()) {
        throw Error("Sprite: frame " + std::to_string(index) + " is out of range 1.." + std::to_string(numFrames()) +
                    " of " + label(current().name));
    }
    // In a bounce this is always a step of the forward half. Completed passes are kept and still
    // count towards `loopCount`.
    inPass_ = index - 1;
    carry_ = 0;
    ended_ = false;
    show(index - 1);
}

void Sprite::play() {
    if (playing_) return;
    if (ended_) {
        inPass_ = 0;
        passes_ = 0;
        carry_ = 0;
        ended_ = false;
        show(0);
    }
    playing_ = true;
    beganPending_ = true;
    // Forgetting the last clock value keeps paused time from being counted; `carry_` survives, so
    // a resumed frame shows just for its remainder.
    lastMs_.reset();
    // A sprite paused and restarted between two `advanceAll` calls is still listed, and the flag
    // prevents a second entry that would advance it twice. One not owned by a shared pointer is
    // not listed and moves only through direct `advance` calls.
    if (!registered_) {
        if (auto me = std::dynamic_pointer_cast<Sprite>(weak_from_this().lock())) {
            playingSprites().push_back(me);
            registered_ = true;
        }
    }
}

void Sprite::pause() {
    playing_ = false;
    beganPending_ = false;
    lastMs_.reset();
}

void Sprite::advance(double nowMs) {
    if (!playing_ || !std::isfinite(nowMs)) return;
    if (!lastMs_) {
        lastMs_ = nowMs;
        if (beganPending_) {
            beganPending_ = false;
            dispatchSprite("began");
        }
        return;
    }
    // A clock that runs backwards counts as no time passed, and counting goes on from the earlier
    // value.
    const double elapsed = std::max(0.0, nowMs - *lastMs_);
    lastMs_ = nowMs;

    long long steps = 1;
    const double frameTime = current().time > 0 ? current().time / static_cast<double>(current().frames.size()) : 0;
    if (frameTime > 0) {
        // With 100 ms per frame, 30 ms carried and 250 ms elapsed, 280 ms make 2 steps and leave
        // 80 ms.
        carry_ += elapsed;
        // The small allowance keeps a clock that lands exactly on a frame boundary from missing it by
        // a rounding error.
        steps = static_cast<long long>(std::floor(carry_ / frameTime + 1e-9));
        // The allowance can round up to a step slightly longer than the time carried, hence the
        // floor at 0.
        carry_ = std::max(0.0, carry_ - static_cast<double>(steps) * frameTime);
    }
    if (steps <= 0) return;

    const long long length = passLength();
    const int before = positionAt(inPass_);
    const long long total = inPass_ + steps;
    const long long crossed = total / length;
    const int loops = current().loopCount;
    // With 4 frames forward, step 3 plus 1 step is 4, which crosses one pass; if that completes
    // `loopCount`, playback stops. Surplus steps are discarded.
    if (loops > 0 && passes_ + crossed >= loops) {
        passes_ = loops;
        inPass_ = current().loopDirection == SpriteSequence::Direction::Bounce ? 0 : numFrames() - 1;
        playing_ = false;
        ended_ = true;
        carry_ = 0;
        lastMs_.reset();
        show(positionAt(inPass_));
        // Sent after all state is settled, so a listener may call `play` or `setSequence` without
        // being overwritten here.
        dispatchSprite("ended");
        return;
    }
    passes_ += crossed;
    inPass_ = static_cast<long>(total % length);
    const int after = positionAt(inPass_);
    show(after);
    if (crossed > 0) {
        dispatchSprite("loop");
    } else if (after != before) {
        dispatchSprite("next");
    }
}

void Sprite::advanceAll(double nowMs) {
    // A listener may start, stop or remove sprites: walk a snapshot, then keep whoever still plays.
    const std::vector<std::weak_ptr<Sprite>> snapshot = playingSprites();
    for (const auto& weak : snapshot) {
        if (auto sprite = weak.lock()) sprite->advance(nowMs);
    }
    // Reads the list afresh, since listeners may have added sprites during the walk; those get
    // their first advance in the next call.
    auto& list = playingSprites();
    std::vector<std::weak_ptr<Sprite>> keep;
    for (const auto& weak : list) {
        auto sprite = weak.lock();
        if (!sprite) continue;
        if (sprite->playing_) {
            keep.push_back(weak);
        } else {
            sprite->registered_ = false;
        }
    }
    list = std::move(keep);
}

bool Sprite::anyPlaying() {
    const auto& list = playingSprites();
    // Checks the flag as well, because a paused sprite stays listed until the next `advanceAll`.
    return std::any_of(list.begin(), list.end(), [](const std::weak_ptr<Sprite>& weak) {
        const auto sprite = weak.lock();
        return sprite && sprite->playing_;
    });
}

void Sprite::dispatchSprite(const char* phase) {
    // Holds a strong reference during the dispatch, in case a listener drops the last other one.
    const DisplayObjectPtr keep = self();
    dispatchEvent(Table::make({{"name", "sprite"}, {"target", Value(keep)}, {"phase", phase}}));
}

void Sprite::finalizeTree() {
    // Stops playback first, so that later `advanceAll` calls neither move this sprite nor send its
    // events.
    pause();
    ImageObject::finalizeTree();
}

Value Sprite::getProperty(std::string_view name) const {
    if (name == "frame") return frame();
    if (name == "sequence") return sequence();
    if (name == "isPlaying") return isPlaying();
    if (name == "numFrames") return numFrames();
    return ImageObject::getProperty(name);
}

bool Sprite::setProperty(std::string_view name, const Value& value) {
    if (name == "frame" || name == "sequence" || name == "isPlaying" || name == "numFrames") {
        throw Error("Sprite: " + std::string(name) + " is read-only (use setFrame, setSequence, play or pause)");
    }
    return ImageObject::setProperty(name, value);
}

}  // namespace qk
