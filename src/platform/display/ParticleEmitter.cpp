/*
 * Simulates particle emitters and draws their particles. A parameter table is checked into
 * `ParticleEmitterParams`, then `step` moves the living particles, removes the dead and gives
 * birth to new ones, which `drawSelf` paints. Time arrives through `advance`, called by
 * `advanceAll` for registered emitters and by `catchUp` around changes of state; an unset
 * `lastMs_` means that the next instant only starts the clock. `activate` puts an emitter into the
 * process-wide list and `advanceAll` drops it once it is paused or has nothing left to do, with
 * `registered_` kept in step. Particle positions stay unflipped, and `yCoordFlipped` is applied
 * when they are measured or drawn.
 */
#include "platform/display/ParticleEmitter.hpp"

#include <algorithm>
#include <cmath>

#include "platform/Engine.hpp"
#include "platform/Error.hpp"
#include "platform/Log.hpp"
#include "platform/OptionReader.hpp"
#include "platform/display/Images.hpp"
#include "platform/system/Loop.hpp"

namespace qk {

namespace {

constexpr double kDegrees = M_PI / 180.0;
constexpr std::uint64_t kFixedSeed = 0x5eed5eedULL;
// Emission time is a sum of frame times; a birth or the end of emission that falls within this many
// seconds of a frame's end counts as after it, so rounding never adds or drops a birth.
constexpr double kTimeEpsilon = 1e-9;

// Weak entries, so being registered does not keep an emitter alive.
std::vector<std::weak_ptr<ParticleEmitter>>& activeEmitters() {
    static std::vector<std::weak_ptr<ParticleEmitter>> emitters;
    return emitters;
}

// Quotes a string, so that an error message tells the text "5" from the number 5.
std::string describe(const Value& v) { return v.isString() ? "\"" + v.asString() + "\"" : v.toString(); }

// Reads one number of the table into `slot` when the key is present.
void number(const TablePtr& t, const char* key, double& slot, double lo = -ParticleEmitterParams::kMaxMagnitude,
            double hi = ParticleEmitterParams::kMaxMagnitude) {
    // An absent key leaves the slot as it was, which is how the defaults of the parameters
    // survive.
    const Value v = t->get(key);
    if (v.isNil()) return;
    if (!v.isNumber()) throw Error(std::string("emitter parameters: `") + key + "` is not a number: " + describe(v));
    const double n = v.asNumber();
    // The finite test is needed beside the limits because NaN compares false with both of them.
    // The slot is written after the checks, so a bad value leaves it unchanged.
    if (!std::isfinite(n) || n < lo || n > hi) {
        throw Error(std::string("emitter parameters: `") + key + "` is out of range: " + v.toString());
    }
    slot = n;
}

void text(const TablePtr& t, const char* key, std::string& slot) {
    const Value v = t->get(key);
    if (v.isNil()) return;
    if (!v.isString()) throw Error(std::string("emitter parameters: `") + key + "` is not a text: " + describe(v));
    slot = v.asString();
}

// The prefix "startColor" reads "startColorRed" and its three companions. Channels may lie outside
// 0 to 1 here, as variances can; `spawn` clamps the colours it draws.
void color(const TablePtr& t, const std::string& prefix, Color& c) {
    number(t, (prefix + "Red").c_str(), c.r);
    number(t, (prefix + "Green").c_str(), c.g);
    number(t, (prefix + "Blue").c_str(), c.b);
    number(t, (prefix + "Alpha").c_str(), c.a);
}

// Read as a double because `number` fills doubles. With the limits 0 and 0xffff, the conversion at
// the end has nothing to cut off.
int glFactor(const TablePtr& t, const char* key, int fallback) {
    double v = fallback;
    number(t, key, v, 0, 0xffff);
    if (v != std::floor(v)) throw Error(std::string("emitter parameters: `") + key + "` is not a whole number");
    return clampToInt(v);
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

// ---------------------------------------------------------------- parameters

ParticleEmitterParams ParticleEmitterParams::fromTable(const TablePtr& t) {
    if (!t) throw Error("emitter parameters: no parameter table");
    ParticleEmitterParams p;
    text(t, "configName", p.configName);
    text(t, "textureFileName", p.textureFileName);

    // A table without `emitterType` gives a gravity emitter.
    double type = 0;
    number(t, "emitterType", type);
    if (type != 0 && type != 1)
        throw Error("emitter parameters: `emitterType` must be 0 or 1, got " + Value(type).toString());
    p.emitterType = type == 0 ? Type::Gravity : Type::Radial;

    // A table without `maxParticles` gives 0, hence an emission rate of 0 and an emitter that
    // shows nothing.
    double maxParticles = 0;
    number(t, "maxParticles", maxParticles, 0, kMaxParticlesBudget);
    if (maxParticles != std::floor(maxParticles)) {
        throw Error("emitter parameters: `maxParticles` must be a whole number, got " + Value(maxParticles).toString());
    }
    p.maxParticles = clampToInt(maxParticles);
    // A negative duration is valid and means emission without end; `step` applies the limit from 0
    // up.
    number(t, "duration", p.duration);

    const Value absolute = t->get("absolutePosition");
    if (!absolute.isNil() && !absolute.isBool() && !absolute.isNumber()) {
        throw Error("emitter parameters: `absolutePosition` is not a boolean: " + describe(absolute));
    }
    // Numbers count as flags, so 1 is true and 0 is false; a missing key is false.
    p.absolutePosition = absolute.isBool() ? absolute.asBool() : absolute.numberOr(0) != 0;
    double flip = p.yCoordFlipped;
    number(t, "yCoordFlipped", flip);
    // Only the sign counts: -3 becomes -1, and 0 or 0.5 becomes 1. The value can then be used as a
    // factor that mirrors y without scaling it.
    p.yCoordFlipped = flip < 0 ? -1 : 1;

    number(t, "angle", p.angle);
    number(t, "angleVariance", p.angleVariance);
    number(t, "speed", p.speed);
    number(t, "speedVariance", p.speedVariance);
    number(t, "gravityx", p.gravityX);
    number(t, "gravityy", p.gravityY);
    number(t, "radialAcceleration", p.radialAcceleration);
    number(t, "radialAccelVariance", p.radialAccelVariance);
    number(t, "tangentialAcceleration", p.tangentialAcceleration);
    number(t, "tangentialAccelVariance", p.tangentialAccelVariance);
    number(t, "sourcePositionx", p.sourcePositionX);
    number(t, "sourcePositiony", p.sourcePositionY);
    number(t, "sourcePositionVariancex", p.sourcePositionVarianceX);
    number(t, "sourcePositionVariancey", p.sourcePositionVarianceY);
    number(t, "particleLifespan", p.particleLifespan, 0, kMaxLifespanSeconds);
    // The variance may be negative while the lifespan may not: the spread reaches equally far both
    // ways, and `step` takes its absolute value.
    number(t, "particleLifespanVariance", p.particleLifespanVariance, -kMaxLifespanSeconds, kMaxLifespanSeconds);
    number(t, "startParticleSize", p.startParticleSize);
    number(t, "startParticleSizeVariance", p.startParticleSizeVariance);
    number(t, "finishParticleSize", p.finishParticleSize);
    number(t, "finishParticleSizeVariance", p.finishParticleSizeVariance);
    number(t, "rotationStart", p.rotationStart);
    number(t, "rotationStartVariance", p.rotationStartVariance);
    number(t, "rotationEnd", p.rotationEnd);
    number(t, "rotationEndVariance", p.rotationEndVariance);
    number(t, "rotatePerSecond", p.rotatePerSecond);
    number(t, "rotatePerSecondVariance", p.rotatePerSecondVariance);
    number(t, "minRadius", p.minRadius);
    number(t, "minRadiusVariance", p.minRadiusVariance);
    number(t, "maxRadius", p.maxRadius);
    number(t, "maxRadiusVariance", p.maxRadiusVariance);
    color(t, "startColor", p.startColor);
    color(t, "startColorVariance", p.startColorVariance);
    color(t, "finishColor", p.finishColor);
    color(t, "finishColorVariance", p.finishColorVariance);
    p.blendFuncSource = glFactor(t, "blendFuncSource", p.blendFuncSource);
    p.blendFuncDestination = glFactor(t, "blendFuncDestination", p.blendFuncDestination);
    return p;
}

double ParticleEmitterParams::emissionRate() const {
    // The rate that keeps the pool about full: 100 particles living 2 seconds give 50 births a
    // second. A zero lifespan would divide by zero and means no births.
    return particleLifespan > 0 ? maxParticles / particleLifespan : 0;
}

BlendMode ParticleEmitterParams::blendMode() const {
    constexpr int kZero = 0, kOne = 1, kSrcColor = 768, kOneMinusSrcColor = 769, kSrcAlpha = 770,
                  kOneMinusSrcAlpha = 771, kDstColor = 774;
    const int s = blendFuncSource, d = blendFuncDestination;
    // A pair of factors that matches none of these tests, such as 770 with 771, is drawn with
    // `Normal`.
    if (d == kOne && (s == kSrcAlpha || s == kOne)) return BlendMode::Add;
    if (s == kDstColor && (d == kZero || d == kOneMinusSrcAlpha)) return BlendMode::Multiply;
    if (s == kZero && d == kSrcColor) return BlendMode::Multiply;
    if (s == kOne && d == kOneMinusSrcColor) return BlendMode::Screen;
    return BlendMode::Normal;
}

// ---------------------------------------------------------------- emitter

ParticleEmitter::ParticleEmitter(ParticleEmitterParams params)
    : params_(std::move(params)), particleBlend_(params_.blendMode()), random_(kFixedSeed) {
    // Each emitter has its own sequence, so that emitters never draw from (and never disturb) the
    // program's shared generator.
    static std::uint64_t made = 0;
    // The seed depends on how many emitters were made before, so a run that makes the same
    // emitters in the same order starts them with the same sequences.
    random_.seed(kFixedSeed + made++);
    // The reservation is capped so that a large `maxParticles` does not take its memory up front;
    // the vector grows beyond it when needed.
    particles_.reserve(static_cast<std::size_t>(std::min(params_.maxParticles, 1024)));
}

ParticleEmitter::~ParticleEmitter() = default;

ParticleEmitterPtr ParticleEmitter::fromTable(const TablePtr& table, BaseDirectory base) {
    auto emitter = std::make_shared<ParticleEmitter>(ParticleEmitterParams::fromTable(table));
    // A texture that fails to load is not an error here: the emitter comes back without a bitmap
    // and draws plain squares.
    if (!emitter->params_.textureFileName.empty()) emitter->loadTexture(emitter->params_.textureFileName, base);
    return emitter;
}

void ParticleEmitter::setTexture(BitmapPtr bitmap) {
    bitmap_ = std::move(bitmap);
    // The sheet must go together with the old bitmap, because `drawSelf` takes source rectangles
    // from the sheet whenever there is one.
    sheet_.reset();
    frames_.clear();
    appearanceChanged();
}

void ParticleEmitter::setTextureFrames(ImageSheetPtr sheet, std::vector<int> frames) {
    if (!sheet) throw Error("ParticleEmitter: setTextureFrames needs a sheet");
    if (frames.empty()) throw Error("ParticleEmitter: setTextureFrames needs at least one frame");
    for (int f : frames) sheet->frame(f);  // raises for an index the sheet lacks
    // Read before the move below, which leaves `sheet` empty. The checks above come first, so a
    // refused call keeps the earlier texture.
    bitmap_ = sheet->bitmap();
    sheet_ = std::move(sheet);
    frames_ = std::move(frames);
    appearanceChanged();
}

bool ParticleEmitter::loadTexture(const std::string& name, BaseDirectory base) {
    BitmapPtr bitmap = display::loadBitmap(name, base);
    // A failed load leaves the current texture in place.
    if (!bitmap) return false;
    setTexture(std::move(bitmap));
    return true;
}

std::string ParticleEmitter::state() const {
    // Tested first because a paused emitter keeps `emitting_` for when it resumes.
    if (paused_) return "paused";
    return emitting_ ? "playing" : "stopped";
}

// Simulates up to the loop's present time, so that a change of state applies from now and not from
// the last frame. Without an engine it does nothing, and the first `advance` starts the clock.
void ParticleEmitter::catchUp() {
    if (!Engine::exists() || paused_) return;
    const double now = Engine::current().loop().now();
    if (lastMs_) {
        advance(now);
    } else {
        lastMs_ = now;
    }
}

void ParticleEmitter::activate() {
    // The flag keeps an emitter from being listed twice, and a finalized one does not come back.
    if (registered_ || isFinalized()) return;
    registered_ = true;
    activeEmitters().push_back(std::static_pointer_cast<ParticleEmitter>(self()));
}

void ParticleEmitter::start() {
    // Starting a paused emitter resumes it: `elapsed_` and `births_` are kept, so the emission
    // goes on where it stood.
    if (paused_) {
        thaw();
        return;
    }
    if (emitting_) return;
    // Must run while `emitting_` is still false. An emitter idle from second 1 to second 5 would
    // otherwise emit for those 4 seconds at once.
    catchUp();
    emitting_ = true;
    elapsed_ = 0;
    births_ = 0;
    activate();
    appearanceChanged();
}

void ParticleEmitter::stop() {
    // The time since the last frame still emits; after that the living particles play on until
    // they die.
    catchUp();
    emitting_ = false;
    // The call above did nothing if the emitter was paused. Clearing the clock makes the next one
    // start it from now, so the time spent paused is not simulated.
    if (paused_) {
        paused_ = false;
        lastMs_.reset();
        catchUp();
    }
    // `advanceAll` may have dropped the emitter during a pause, and its remaining particles need
    // it back in the list to finish.
    activate();
    appearanceChanged();
}

void ParticleEmitter::pause() {
    if (paused_) return;
    // Has to come before the flag is set, since `catchUp` does nothing for a paused emitter.
    catchUp();
    paused_ = true;
    lastMs_.reset();
}

void ParticleEmitter::resume() { thaw(); }

void ParticleEmitter::thaw() {
    if (!paused_) return;
    paused_ = false;
    // Without a clock `catchUp` only takes the present as its new start, so the particles continue
    // without a jump over the pause.
    lastMs_.reset();
    catchUp();
    activate();
}

// A draw from 0 to 1 is spread over both sides of the value: 10 with a spread of 4 gives 6 for a
// draw of 0, 10 for 0.5 and 14 for 1. A zero spread takes no draw, so changing a variance to or
// from 0 shifts the later numbers of the sequence.
double ParticleEmitter::variance(double value, double spread) {
    return spread == 0 ? value : value + spread * (random_.real() * 2 - 1);
}

// Makes one particle that was born `age` seconds before the end of the frame. The order of the
// draws is part of the result: moving one changes what a given seed produces.
void ParticleEmitter::spawn(double age) {
    const ParticleEmitterParams& q = params_;
    Particle p;
    p.timeToLive = std::max(0.0, variance(q.particleLifespan, q.particleLifespanVariance));
    // This also keeps `life` above zero for the divisions below.
    if (p.timeToLive <= age + kTimeEpsilon) return;  // born and gone within the same frame
    p.x = variance(q.sourcePositionX, q.sourcePositionVarianceX);
    p.y = variance(q.sourcePositionY, q.sourcePositionVarianceY);
    const double life = p.timeToLive;
    const double angle = variance(q.angle, q.angleVariance) * kDegrees;
    if (q.emitterType == ParticleEmitterParams::Type::Gravity) {
        const double speed = variance(q.speed, q.speedVariance);
        p.vx = std::cos(angle) * speed;
        p.vy = std::sin(angle) * speed;
        p.radialAccel = variance(q.radialAcceleration, q.radialAccelVariance);
        p.tangentialAccel = variance(q.tangentialAcceleration, q.tangentialAccelVariance);
    } else {
        p.radius = variance(q.maxRadius, q.maxRadiusVariance);
        // The radius runs from the maximum to the minimum over the particle's life: from 100 to 20
        // in 2 seconds is -40 a second.
        p.deltaRadius = (variance(q.minRadius, q.minRadiusVariance) - p.radius) / life;
        p.angle = angle;
        p.degreesPerSecond = variance(q.rotatePerSecond, q.rotatePerSecondVariance) * kDegrees;
        // Replaces the position drawn above, so the variance of the source position has no effect
        // on a radial emitter.
        p.x = q.sourcePositionX - std::cos(p.angle) * p.radius;
        p.y = q.sourcePositionY - std::sin(p.angle) * p.radius;
    }
    // Both ends are clamped before the rates are taken, so the straight line between them stays
    // within the range of a colour.
    const double r0 = clamp01(variance(q.startColor.r, q.startColorVariance.r));
    const double g0 = clamp01(variance(q.startColor.g, q.startColorVariance.g));
    const double b0 = clamp01(variance(q.startColor.b, q.startColorVariance.b));
    const double a0 = clamp01(variance(q.startColor.a, q.startColorVariance.a));
    const double r1 = clamp01(variance(q.finishColor.r, q.finishColorVariance.r));
    const double g1 = clamp01(variance(q.finishColor.g, q.finishColorVariance.g));
    const double b1 = clamp01(variance(q.finishColor.b, q.finishColorVariance.b));
    const double a1 = clamp01(variance(q.finishColor.a, q.finishColorVariance.a));
    p.r = r0, p.g = g0, p.b = b0, p.a = a0;
    p.dr = (r1 - r0) / life, p.dg = (g1 - g0) / life, p.db = (b1 - b0) / life, p.da = (a1 - a0) / life;
    p.size = std::max(0.0, variance(q.startParticleSize, q.startParticleSizeVariance));
    const double endSize = std::max(0.0, variance(q.finishParticleSize, q.finishParticleSizeVariance));
    p.deltaSize = (endSize - p.size) / life;
    p.rotation = variance(q.rotationStart, q.rotationStartVariance);
    p.deltaRotation = (variance(q.rotationEnd, q.rotationEndVariance) - p.rotation) / life;
    if (!frames_.empty()) {
        // A single frame needs no draw. Otherwise the upper bound is the last index.
        p.frame =
            frames_.size() == 1
                ? frames_[0]
                : frames_[static_cast<std::size_t>(random_.integer(0, static_cast<long long>(frames_.size()) - 1))];
    }
    // Remembers where the emitter stands in its parent at this step, so that moving it later
    // leaves the particle behind.
    if (q.absolutePosition) {
        p.originX = x();
        p.originY = y();
    }
    // Brings the newborn to the end of the frame, so births are spread along their path instead of
    // bunching at the source. At 50 a second and a frame of 0.1 seconds, successive births are
    // 0.02 seconds apart in age.
    move(p, age);
    p.timeToLive -= age;
    particles_.push_back(p);
}

void ParticleEmitter::move(Particle& p, double dt) const {
    if (dt <= 0) return;
    if (params_.emitterType == ParticleEmitterParams::Type::Gravity) {
        double ax = params_.gravityX, ay = params_.gravityY;
        // Radial acceleration points away from (0, 0) and tangential acceleration is at a right
        // angle to it. For a particle at (10, 0) with 5 and 3, `ax` gains 5 and `ay` gains 3. At
        // the very centre there is no direction, so neither applies.
        if (p.radialAccel != 0 || p.tangentialAccel != 0) {
            const double dx = p.x, dy = p.y;
            const double len = std::hypot(dx, dy);
            if (len > 0) {
                const double ux = dx / len, uy = dy / len;
                ax += ux * p.radialAccel - uy * p.tangentialAccel;
                ay += uy * p.radialAccel + ux * p.tangentialAccel;
            }
        }
        // The position uses the old velocity plus half the acceleration, so it must come before
        // the velocity update. Under gravity alone, one long step and several short ones then end
        // at the same place, up to rounding.
        p.x += p.vx * dt + 0.5 * ax * dt * dt;
        p.y += p.vy * dt + 0.5 * ay * dt * dt;
        p.vx += ax * dt;
        p.vy += ay * dt;
    } else {
        // Angle and radius carry the state of a radial particle, and x and y are worked out anew
        // from them.
        p.angle += p.degreesPerSecond * dt;
        p.radius += p.deltaRadius * dt;
        p.x = params_.sourcePositionX - std::cos(p.angle) * p.radius;
        p.y = params_.sourcePositionY - std::sin(p.angle) * p.radius;
    }
    p.r += p.dr * dt, p.g += p.dg * dt, p.b += p.db * dt, p.a += p.da * dt;
    p.size += p.deltaSize * dt;
    p.rotation += p.deltaRotation * dt;
}

void ParticleEmitter::step(double dt) {
    const bool hadParticles = !particles_.empty();
    for (Particle& p : particles_) {
        // The last move is cut to the life that is left, so sizes and colours end at their finish
        // values: with 0.1 seconds left in a step of 0.5, the particle moves for 0.1.
        move(p, std::min(dt, p.timeToLive));
        p.timeToLive -= dt;
    }
    // Done before the births, so the places of the dead are free in the same frame.
    std::erase_if(particles_, [](const Particle& p) { return p.timeToLive <= kTimeEpsilon; });

    if (emitting_) {
        const double rate = params_.emissionRate();
        const double frameEnd = elapsed_ + dt;
        // Births stop at the duration but are aged to the end of the frame. With a duration of 1
        // and a frame from 0.9 to 1.2, a birth at 0.95 is allowed and has an age of 0.25.
        const double windowEnd = params_.duration >= 0 ? std::min(frameEnd, params_.duration) : frameEnd;
        if (rate > 0) {
            // Births that would be gone by the end of the frame are skipped at once, and a full pool
            // drops the rest of the frame's births, so one step costs at most maxParticles births
            // however long the frame or high the rate.
            const double longest = params_.particleLifespan + std::abs(params_.particleLifespanVariance);
            // `births_` is the number of the next birth, and birth n is due at n / rate. With a
            // rate of 10, lives of at most 2 seconds and a frame ending at 60, counting goes on
            // from 580, the birth due at second 58.
            births_ = std::max(births_, std::ceil((frameEnd - longest) * rate));
            // The loop needs its own limit beside the pool test, because `spawn` may discard a
            // short-lived birth without filling a place.
            for (int made = 0; made <= params_.maxParticles; ++made) {
                const double bornAt = births_ / rate;
                if (!(bornAt < windowEnd - kTimeEpsilon)) break;
                if (particleCount() >= params_.maxParticles) {
                    // Jumps to the first birth due after this window: at a rate of 50 and a window
                    // ending at 0.1, counting goes on from 5. Births missed while the pool was
                    // full are not made up later.
                    births_ = std::max(births_ + 1, std::ceil((windowEnd - kTimeEpsilon) * rate));
                    break;
                }
                births_ += 1;
                spawn(frameEnd - bornAt);
            }
        }
        // Advances even at a rate of 0, so an emitter with a finite duration still stops.
        elapsed_ = frameEnd;
        if (params_.duration >= 0 && elapsed_ >= params_.duration - kTimeEpsilon) emitting_ = false;
    }
    // An emitter between births with nothing alive shows nothing new.
    if (hadParticles || !particles_.empty()) appearanceChanged();
}

void ParticleEmitter::advance(double nowMs) {
    if (paused_ || !std::isfinite(nowMs)) return;
    if (!lastMs_) {
        lastMs_ = nowMs;
        return;
    }
    const double dt = (nowMs - *lastMs_) / 1000.0;
    // A repeated or earlier instant changes nothing, so `catchUp` and `advanceAll` at the same
    // time do not step twice.
    if (dt <= 0) return;
    // Set before the idle test, so that idle time is used up and not simulated later.
    lastMs_ = nowMs;
    if (!emitting_ && particles_.empty()) return;
    step(dt);
}

void ParticleEmitter::advanceAll(double nowMs) {
    // Advancing may run no listener, but an emitter may go while others advance: walk a snapshot and
    // keep whoever still has work.
    const std::vector<std::weak_ptr<ParticleEmitter>> snapshot = activeEmitters();
    for (const auto& weak : snapshot) {
        if (auto emitter = weak.lock()) emitter->advance(nowMs);
    }
    // The list is filtered afresh rather than replaced by the snapshot, so an emitter that
    // registered in the meantime is not lost.
    auto& list = activeEmitters();
    std::vector<std::weak_ptr<ParticleEmitter>> keep;
    keep.reserve(list.size());
    for (const auto& weak : list) {
        auto emitter = weak.lock();
        if (!emitter) continue;
        if (!emitter->paused_ && (emitter->emitting_ || !emitter->particles_.empty())) {
            keep.push_back(weak);
        } else {
            // Must be cleared on removal, or `activate` would take the emitter for listed and
            // leave it out for good.
            emitter->registered_ = false;
        }
    }
    list = std::move(keep);
}

// The same condition that keeps an emitter in `advanceAll`; the two have to change together.
bool ParticleEmitter::anyActive() {
    const auto& list = activeEmitters();
    return std::any_of(list.begin(), list.end(), [](const std::weak_ptr<ParticleEmitter>& weak) {
        const auto emitter = weak.lock();
        return emitter && !emitter->paused_ && (emitter->emitting_ || !emitter->particles_.empty());
    });
}

Bounds ParticleEmitter::localBounds() const {
    if (particles_.empty()) return Bounds::of(0, 0, 0, 0);
    Bounds box;
    for (const Particle& p : particles_) {
        const double half = std::max(0.0, p.size) / 2;
        const double px = p.x + p.originX - (params_.absolutePosition ? x() : 0);
        // The flip applies to the particle's own offset and not to the origin, which is already a
        // position in the parent.
        const double py = p.y * params_.yCoordFlipped + p.originY - (params_.absolutePosition ? y() : 0);
        box.add(Point{px - half, py - half});
        box.add(Point{px + half, py + half});
    }
    return box;
}

Bounds ParticleEmitter::paintBounds() const {
    Bounds box;
    if (particles_.empty()) return box;
    // Where `drawSelf` puts each particle; a square turned any way stays within the circle
    // through its corners.
    const Affine toLocal = params_.absolutePosition ? localTransform().inverse() : Affine{};
    for (const Particle& p : particles_) {
        Point at{p.x, p.y * params_.yCoordFlipped};
        if (params_.absolutePosition) at = toLocal.apply(Point{at.x + p.originX, at.y + p.originY});
        // A size of 10 reaches 5 from the centre, or about 7.07 when the particle is turned.
        const double reach = std::max(0.0, p.size) / 2 * (p.rotation != 0 ? M_SQRT2 : 1);
        box.add(Point{at.x - reach, at.y - reach});
        box.add(Point{at.x + reach, at.y + reach});
    }
    return box;
}

void ParticleEmitter::drawSelf(Canvas& canvas, const DrawState& state) const {
    if (particles_.empty()) return;
    DrawState st = state;
    st.blend = particleBlend_;
    // Particles with absolute positions stay where they were born in the parent's space.
    const Affine toLocal = params_.absolutePosition ? localTransform().inverse() : Affine{};
    for (const Particle& p : particles_) {
        const double size = p.size;
        if (size <= 0 || p.a <= 0) continue;
        Point at{p.x, p.y * params_.yCoordFlipped};
        if (params_.absolutePosition) at = toLocal.apply(Point{at.x + p.originX, at.y + p.originY});
        Affine place = Affine::translation(at.x, at.y);
        if (p.rotation != 0) place = place * Affine::rotation(p.rotation);
        // Built from the caller's transform each time, not from the previous `st`, so that the
        // placements do not add up.
        st.transform = state.transform * place;
        // Summing the rates step by step can end slightly outside 0 to 1, hence the clamp at
        // drawing time.
        const Color tint{clamp01(p.r), clamp01(p.g), clamp01(p.b), clamp01(p.a)};
        if (!bitmap_) {
            const double h = size / 2;
            const std::vector<Point> square{{-h, -h}, {h, -h}, {h, h}, {-h, h}};
            canvas.fillPolygon(square, Bounds::of(-h, -h, h, h), Paint::solid(tint), st);
            continue;
        }
        Bounds source = sheet_ ? sheet_->sourceRect(p.frame) : Bounds::of(0, 0, bitmap_->width(), bitmap_->height());
        const double w = source.width(), hgt = source.height();
        if (w <= 0 || hgt <= 0) continue;
        // The longer side of the source becomes the particle's size and the proportions are kept:
        // 64 x 32 pixels at size 16 are drawn as 16 x 8, centred on the particle.
        const double k = size / std::max(w, hgt);
        canvas.drawBitmap(bitmap_, source, Bounds::of(-w * k / 2, -hgt * k / 2, w * k / 2, hgt * k / 2), tint, st);
    }
}

void ParticleEmitter::finalizeTree() {
    // With nothing emitting and nothing alive, `anyActive` no longer counts the emitter, and the
    // next `advanceAll` takes it off the list.
    emitting_ = false;
    paused_ = false;
    particles_.clear();
    lastMs_.reset();
    DisplayObject::finalizeTree();
}

Value ParticleEmitter::getProperty(std::string_view name) const {
    if (name == "state") return state();
    if (name == "maxParticles") return params_.maxParticles;
    if (name == "duration") return params_.duration;
    if (name == "particleCount") return particleCount();
    return DisplayObject::getProperty(name);
}

bool ParticleEmitter::setProperty(std::string_view name, const Value& value) {
    // These are the names `getProperty` answers itself. They raise here, so that an assignment
    // does not reach the base class; a new read-only property belongs in both methods.
    if (name == "state" || name == "maxParticles" || name == "duration" || name == "particleCount") {
        throw Error("ParticleEmitter: " + std::string(name) + " is read-only");
    }
    return DisplayObject::setProperty(name, value);
}

}  // namespace qk
