#pragma once

// Particle emitters: a display object that emits, moves and fades textured particles after a
// parameter table in the format of the particle designer's emitter files (the ".json" files beside
// their textures under "assets/Particles/").
//
// Simulation space. Parameters are in the designer's space: y up, angles in degrees counter-clockwise
// from the x axis. The emitter draws a particle at (x, y * yCoordFlipped) of its own local units, so
// the files' -1 turns y downward for the screen (and their negative `gravityy` pulls down). Positions
// are relative to the emitter's origin, its (x, y) in the parent; its anchor is that origin.
//
// Two kinds (`emitterType`):
// - gravity (0): a particle leaves `sourcePosition` (+- variance) at `speed` in direction `angle`,
//   accelerated by `gravity`, by `radialAcceleration` away from the origin and by
//   `tangentialAcceleration` across that direction. Each step moves it under the acceleration in force
//   at the step's start (so a constant gravity gives exact parabolas whatever the frame times);
// - radial (1): a particle circles the origin starting at angle `angle` and radius `maxRadius`,
//   turning `rotatePerSecond` degrees a second while its radius goes linearly to `minRadius` at the
//   end of its life.
// Each parameter with a variance takes value + variance x r, r uniform in [-1, 1], drawn per particle.
// Size, spin and colour go linearly from their start to their finish value over the particle's life.
//
// Emission. Particles are born at `emissionRate()` = maxParticles / particleLifespan a second: birth
// n (from 0) falls at n / rate seconds of emission time, as long as that is before `duration`
// (a negative duration emits for ever). A birth while `maxParticles` live is dropped. A particle born
// inside a frame has already lived the rest of that frame when it is first drawn. Particles past their
// life are gone; an emitter that emits nothing and holds no particle draws nothing and costs nothing.
//
// Time. The engine advances every active emitter with the loop's clock after each frame
// (`advanceAll`); `start`, `stop` and `pause` first bring the emitter up to the loop's current time, so
// what a timer does at its due time counts from exactly then. Without an engine, `advance` is the
// only clock.
//
// Operations:
// - `start`: starts emitting from the beginning of `duration`; on a paused emitter it goes on where it
//   stopped (emission time and particles as they were), like `resume`; on an emitting one it does
//   nothing.
// - `stop`: ends emission; the particles alive live their lives out (a paused emitter is thawed so that
//   they can).
// - `pause`: freezes emission and particles; `resume` thaws them (nothing else).
// Removing the emitter from the display drops its particles and ends it.
//
// Texture: one bitmap (`textureFileName`, a resource name), or frames of an image sheet, one drawn
// per particle at its birth. Without one a particle is a square of its colour. Each particle is drawn
// at `size` content units for the longer side of its picture, blended after `blendFuncSource` /
// `blendFuncDestination` (GL factors: (770, 1) or (1, 1) add, (774, 0) or (774, 771) or (0, 768)
// multiply, (1, 769) screen, anything else normal).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/DisplayObject.hpp"
#include "platform/display/ImageSheet.hpp"
#include "platform/system/Files.hpp"
#include "platform/system/Random.hpp"

namespace qk {

struct ParticleEmitterParams {
    // Budgets on what a file may ask for; more is refused as malformed.
    static constexpr int kMaxParticlesBudget = 10000;
    static constexpr double kMaxLifespanSeconds = 3600;
    static constexpr double kMaxMagnitude = 1e7;  // any other number, by absolute value

    enum class Type { Gravity = 0, Radial = 1 };

    std::string configName;
    std::string textureFileName;
    Type emitterType = Type::Gravity;
    int maxParticles = 0;
    double duration = -1;  // seconds; negative: endless
    bool absolutePosition = false;
    double yCoordFlipped = -1;

    double angle = 0, angleVariance = 0;
    double speed = 0, speedVariance = 0;
    double gravityX = 0, gravityY = 0;
    double radialAcceleration = 0, radialAccelVariance = 0;
    double tangentialAcceleration = 0, tangentialAccelVariance = 0;
    double sourcePositionX = 0, sourcePositionY = 0;
    double sourcePositionVarianceX = 0, sourcePositionVarianceY = 0;
    double particleLifespan = 0, particleLifespanVariance = 0;
    double startParticleSize = 0, startParticleSizeVariance = 0;
    double finishParticleSize = 0, finishParticleSizeVariance = 0;
    double rotationStart = 0, rotationStartVariance = 0;
    double rotationEnd = 0, rotationEndVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;
    double minRadius = 0, minRadiusVariance = 0;
    double maxRadius = 0, maxRadiusVariance = 0;
    Color startColor{1, 1, 1, 1}, startColorVariance{0, 0, 0, 0};
    Color finishColor{1, 1, 1, 1}, finishColorVariance{0, 0, 0, 0};
    int blendFuncSource = 770;
    int blendFuncDestination = 771;

    // From a parameter table (the file's keys: "gravityx", "sourcePositionVariancey", "startColorRed",
    // ...). Absent keys keep the defaults above. A key of the wrong type, a number that is not finite
    // or lies outside its budget, an `emitterType` other than 0 or 1, a `maxParticles` that is not a
    // whole number of 0 to kMaxParticlesBudget, or a lifespan outside 0 to kMaxLifespanSeconds raise
    // qk::Error naming the key and the value.
    static ParticleEmitterParams fromTable(const TablePtr& table);

    // Births a second: maxParticles / particleLifespan; 0 when the lifespan is 0.
    double emissionRate() const;
    BlendMode blendMode() const;
};

class ParticleEmitter;
using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;

class ParticleEmitter : public DisplayObject {
public:
    struct Particle {
        double x = 0, y = 0;    // simulation space, relative to the origin it was born at
        double vx = 0, vy = 0;  // gravity kind
        double radialAccel = 0, tangentialAccel = 0;
        double angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;  // radial kind (radians)
        double r = 1, g = 1, b = 1, a = 1;
        double dr = 0, dg = 0, db = 0, da = 0;
        double size = 0, deltaSize = 0;
        double rotation = 0, deltaRotation = 0;
        double timeToLive = 0;
        double originX = 0, originY = 0;  // the emitter's (x, y) at birth (absolute positions only)
        int frame = 0;                    // sheet frame index, 0 for the single bitmap
    };

    explicit ParticleEmitter(ParticleEmitterParams params);
    ~ParticleEmitter() override;

    // A new emitter from a parameter table, its texture loaded from `textureFileName` in `base` (a
    // missing texture is logged and the particles drawn as squares). Raises as `fromTable` does.
    static ParticleEmitterPtr fromTable(const TablePtr& table, BaseDirectory base = BaseDirectory::Resource);

    std::string typeName() const override { return "EmitterObject"; }

    const ParticleEmitterParams& params() const { return params_; }

    // Texture: a whole bitmap, or frames of a sheet (frame indexes from 1; a particle takes one at
    // random at birth). Indexes the sheet lacks raise qk::Error.
    void setTexture(BitmapPtr bitmap);
    void setTextureFrames(ImageSheetPtr sheet, std::vector<int> frames);
    // Loads `name` as the texture; false (and a warning) when it cannot be decoded.
    bool loadTexture(const std::string& name, BaseDirectory base = BaseDirectory::Resource);

    // Seeds this emitter's own generator (each emitter draws from its own, never from the program's
    // shared one; emitters are seeded in the order they are made).
    void seed(std::uint64_t seed) { random_.seed(seed); }

    virtual void start();
    virtual void stop();
    virtual void pause();
    virtual void resume();

    bool isEmitting() const { return emitting_; }
    bool isPaused() const { return paused_; }
    // Emission time so far, in seconds.
    double emissionTime() const { return elapsed_; }
    const std::vector<Particle>& particles() const { return particles_; }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    // "playing" (emitting and not paused), "paused" or "stopped".
    std::string state() const;

    // Moves the emitter on to `nowMs` (milliseconds on the clock that drives it). The first call after
    // `start` without an engine only fixes where time counts from.
    void advance(double nowMs);
    // Advances every active emitter (the engine calls it after each frame).
    static void advanceAll(double nowMs);
    // Whether an emitter that is still alive has work for advanceAll (emitting or with particles
    // left, and not paused).
    static bool anyActive();

    Bounds localBounds() const override;
    // The particles as drawn: turned, and placed by the parent's space when their positions are
    // absolute.
    Bounds paintBounds() const override;
    Point anchorPoint() const override { return {0, 0}; }
    bool hitTestLocal(Point) const override { return false; }

    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

protected:
    void drawSelf(Canvas& canvas, const DrawState& state) const override;
    void finalizeTree() override;

private:
    void step(double dt);
    void spawn(double age);
    void move(Particle& p, double dt) const;
    double variance(double value, double spread);
    // Brings the emitter up to the loop's current time, when an engine drives it.
    void catchUp();
    void activate();
    // What `resume` does; `start` on a paused emitter does the same without going through the
    // overridable `resume`.
    void thaw();

    ParticleEmitterParams params_;
    BlendMode particleBlend_;
    Random random_;
    BitmapPtr bitmap_;
    ImageSheetPtr sheet_;
    std::vector<int> frames_;
    std::vector<Particle> particles_;
    bool emitting_ = false;
    bool paused_ = false;
    bool registered_ = false;
    double elapsed_ = 0;  // emission time, seconds
    double births_ = 0;   // births due so far (made or dropped)
    std::optional<double> lastMs_;
};

}  // namespace qk
