#pragma once

// QKParticleLoader: emitters from emitter parameter files, with what the platform's emitter lacks:
// named timers that follow emission and particle life, and the object event
// {name = "emitter", target, phase} with phase "stopped" (emission has ended) and "ended" (the fade
// time after that has passed: the last particle is gone).
//
// Times, fixed when the emitter is made: the emission time, `duration` x 1000 ms when the duration is
// 0 or more (none for endless emission), and the fade time, (`particleLifespan` +
// `particleLifespanVariance`) x 1000 ms.
//
// - `start`: when the emitter has an emission time and is not started, arms the named timer
//   "emitterDuration"; its firing dispatches "stopped" and arms an unnamed fade timer, whose firing
//   dispatches "ended". Then the emitter is started and the platform's start runs.
// - `stop`: stops every timer; a started emitter dispatches "stopped" at once and arms the fade
//   timer. Then the platform's stop runs.
// - `pause` pauses the timers and the platform's emitter; `resume` resumes the timers and, when
//   started, runs `start` again, which arms nothing and only runs the platform's start (which goes
//   on where the pause left the emitter); the platform's resume is never used.
// An emitter is no longer started from the moment its "ended" is dispatched, so a listener of
// "ended" may stop it (the skeleton's emitter attachments do) or start it afresh. A start of an
// emitter that is not started drops a fade timer still pending from an earlier stop, so that an old
// "ended" never cuts a new run short. Events are dispatched only while the emitter has not been
// removed from the display; timers that fire later do nothing.
//
// Files are read from the resources (or `baseDir`) and must be JSON objects with a text `configName`
// and a number `duration`; every other key is checked by the platform's parameter reader. A file that
// cannot be read, is not JSON or lacks either key raises qk::Error "QKParticleLoader : ERROR : ..."
// naming the file and what is wrong.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Value.hpp"
#include "platform/display/ParticleEmitter.hpp"
#include "qklibrary/QKTimer.hpp"

namespace qk {

class QKParticleLoader {
public:
    class Emitter : public ParticleEmitter {
    public:
        explicit Emitter(ParticleEmitterParams params);

        void start() override;
        void stop() override;
        void pause() override;
        void resume() override;

        // From `start` until "ended" or a `stop`.
        bool started() const { return started_; }
        // Milliseconds; no emission time for endless emission.
        std::optional<double> emissionMs() const { return emissionMs_; }
        double fadeMs() const { return fadeMs_; }
        // The named timer controls (`startTimer`, `pauseAllTimers`, ...).
        TimerControls& timers();

        // `addOnCompleteToEmmiter`: on the next "ended" the listener removes itself, calls `callback`
        // (with the event) when given, and removes the emitter from the display unless `keepAlive`.
        void addOnCompleteToEmmiter(const Function& callback = {}, bool keepAlive = false);
        // The table form {callback, keepAlive}.
        void addOnCompleteToEmmiter(const TablePtr& options);

    private:
        friend class QKParticleLoader;
        void dispatchPhase(const char* phase);
        void armFade();

        std::optional<double> emissionMs_;
        double fadeMs_ = 0;
        bool started_ = false;
        std::shared_ptr<TimerControls> timers_;
        std::uint64_t fadeTimerKey_ = 0;  // the fade timer armed last; an older one does nothing
    };
    using EmitterPtr = std::shared_ptr<Emitter>;

    // Options {filePath (required), baseDir ("ResourceDirectory"), assetsPath ("assets/Particles/"),
    // textureFileName, startColor, finishColor}; missing keys are filled in place. The emitter is
    // neither inserted anywhere nor started.
    static EmitterPtr newEmitter(const TablePtr& options);
    // The form every caller uses: (parent group, {filePath, atlas {image, info}, frameNames}). The
    // file is read from the resources, the particles are textured with the named frames of the
    // atlas sheet (the file's own texture when the descriptor names none that the sheet has), and the
    // emitter is inserted into the group.
    static EmitterPtr newEmitter(const Value& parent, const TablePtr& descriptor);

    // The parameter table of a file's text, with `configName` and `textureFileName` prefixed by
    // `assetsPath` and the colour components of `startColor` and `finishColor` (lists of up to four
    // numbers) put in. Raises qk::Error naming `filePath` for text that is not a JSON object or that
    // lacks `configName` or `duration`.
    static TablePtr readParameters(std::string_view text, const std::string& filePath, const TablePtr& options);

    static constexpr const char* kModuleName = "QKParticleLoader";
    // Registers the module {newEmitter} under libPath .. "QKParticleLoader" unless the name has a
    // definition. `newEmitter` takes (options) or (parent group, descriptor), told apart by a first
    // argument that is a table with nothing after it.
    static void defineModule(const std::string& libPath);
};

}  // namespace qk
