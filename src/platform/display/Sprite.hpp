#pragma once

// Sprites: an image that plays named sequences of sheet frames.
//
// A sequence lists its frames either as `start` and `count` (frames start .. start + count - 1) or as
// `frames`, sheet frame indexes in playing order; frames may come from the sprite's sheet or from a
// sheet of the sequence's own. `time` is the duration of one pass in milliseconds (each frame shows
// time / count); without a time every `advance` moves one frame. `loopCount` passes are played (0:
// for ever). "forward" plays first to last and starts over; "bounce" plays first to last and back
// (1 2 3 2 | 1 2 3 2 | ..., ending on the first frame).
//
// Time. The engine calls `advanceAll` (or a test calls `advance`) with the clock of the frame; a sprite
// never reads a clock. `play` starts (or resumes) at the next advance, which fixes where its time
// counts from; a long gap between advances moves on by every frame time it spans, so no time is lost.
//
// Events: object events {name = "sprite", target, phase} with the phase
// - "began" at the first advance after `play` started it,
// - "next" when an advance moved to another frame within a pass,
// - "loop" when an advance went past the end of a pass into the next one (once per advance),
// - "ended" when the last pass is over; the sprite stops on the sequence's last frame ("forward") or
//   its first ("bounce"). Playing again starts the sequence over.
// The frame shown has already changed when the event is sent.

#include <optional>
#include <string>
#include <vector>

#include "platform/display/ImageObject.hpp"

namespace qk {

struct SpriteSequence {
    enum class Direction { Forward, Bounce };

    std::string name;
    int start = 1;
    int count = 1;
    // When not empty, these frames in this order (start and count are then unused).
    std::vector<int> frames;
    double time = 0;
    int loopCount = 0;
    Direction loopDirection = Direction::Forward;
    // The sheet of this sequence's frames; null: the sprite's sheet.
    ImageSheetPtr sheet;

    // From sequence data: one table {name, start, count | frames, time, loopCount, loopDirection,
    // sheet} or a list of such tables. Unknown directions, a missing start and frames, non-positive
    // counts and values of the wrong type raise qk::Error.
    static std::vector<SpriteSequence> fromValue(const Value& sequenceData);
};

class Sprite : public ImageObject {
public:
    // Raises qk::Error without sequences or when a sequence names frames its sheet lacks. The sprite
    // shows the first frame of the first sequence, not playing.
    Sprite(ImageSheetPtr sheet, std::vector<SpriteSequence> sequences);
    ~Sprite() override;

    std::string typeName() const override { return "SpriteObject"; }

    // Switches to the named sequence at its first frame, not playing. An unknown name raises qk::Error.
    void setSequence(const std::string& name);
    // Shows frame `index` (from 1) of the current sequence; out of range raises qk::Error. Playing
    // goes on from there.
    void setFrame(int index);
    void play();
    void pause();

    // Position of the shown frame in the current sequence's frame list (from 1).
    int frame() const;
    const std::string& sequence() const { return current().name; }
    bool isPlaying() const { return playing_; }
    int numFrames() const { return static_cast<int>(current().frames.size()); }
    const std::vector<SpriteSequence>& sequences() const { return sequences_; }

    // Moves the animation to the clock `nowMs` (milliseconds since start).
    void advance(double nowMs);
    // Advances every playing sprite that is still alive. The engine calls it once per frame.
    static void advanceAll(double nowMs);
    // Whether a sprite that is still alive plays (so that advanceAll has work).
    static bool anyPlaying();

    Value getProperty(std::string_view name) const override;
    bool setProperty(std::string_view name, const Value& value) override;

protected:
    void finalizeTree() override;

private:
    Sprite(const ImageSheetPtr& sheet, std::vector<SpriteSequence>&& checked, int);

    const SpriteSequence& current() const { return sequences_[static_cast<std::size_t>(sequence_)]; }
    // Steps per pass: count for "forward", 2 count - 2 for "bounce" (1 for a single frame).
    long passLength() const;
    // Index into the frame list of step k of the current pass.
    int positionAt(long step) const;
    void show(int position);
    void dispatchSprite(const char* phase);

    ImageSheetPtr sheet0_;  // the sheet of sequences without one of their own
    std::vector<SpriteSequence> sequences_;
    int sequence_ = 0;
    long inPass_ = 0;       // step within the current pass
    long long passes_ = 0;  // passes completed
    double carry_ = 0;      // milliseconds of the current step already spent
    std::optional<double> lastMs_;
    bool playing_ = false;
    bool beganPending_ = false;
    bool ended_ = false;
    bool registered_ = false;  // in the list `advanceAll` walks
};

using SpritePtr = std::shared_ptr<Sprite>;

}  // namespace qk
