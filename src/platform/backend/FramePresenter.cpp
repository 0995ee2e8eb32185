#include "platform/backend/FramePresenter.hpp"

#include <limits>

#include "platform/display/DisplayObject.hpp"
#include "platform/display/Screen.hpp"
#include "platform/display/Stage.hpp"
#include "platform/graphics/SdlCanvas.hpp"

namespace qk {

long long FramePresenter::Frame::pixels() const {
    long long sum = 0;
    for (const PixelRect& r : rects) sum += r.area();
    return sum;
}

std::vector<PixelRect> mergeRects(std::vector<PixelRect> rects, std::size_t most) {
    std::erase_if(rects, [](const PixelRect& r) { return r.empty(); });
    // Overlapping or nearly touching rectangles are cheaper drawn as one.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size();) {
                const PixelRect u = rects[i].united(rects[j]);
                if (u.area() <= rects[i].area() + rects[j].area()) {
                    rects[i] = u;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    j = i + 1;
                } else {
                    ++j;
                }
            }
        }
    }
    while (rects.size() > most && rects.size() > 1) {
        std::size_t bi = 0, bj = 1;
        long long best = std::numeric_limits<long long>::max();
        for (std::size_t i = 0; i < rects.size(); ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                const long long added = rects[i].united(rects[j]).area() - rects[i].area() - rects[j].area();
                if (added < best) best = added, bi = i, bj = j;
            }
        }
        rects[bi] = rects[bi].united(rects[bj]);
        rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(bj));
    }
    return rects;
}

FramePresenter::FramePresenter(Stage& stage, Screen& screen) : stage_(stage), screen_(screen) {}

const FramePresenter::Frame& FramePresenter::draw(SdlCanvas& canvas, const Color& background) {
    frame_ = Frame{};
    bool everything = everything_ || !canvas.isKeepingPixels();
    // Read each of these every frame, so that a change seen is not seen again later.
    everything = canvas.syncOutputSize() || everything;
    if (screen_.revision() != screenRevision_) everything = true;
    if (untrackedDisplayRevision() != untrackedRevision_) everything = true;
    // Outlines and overlays are not tracked by the damage of the objects they outline.
    if (stage_.drawMode() != Stage::DrawMode::Default) everything = true;
    everything_ = false;
    screenRevision_ = screen_.revision();
    untrackedRevision_ = untrackedDisplayRevision();

    // The damage is taken even for a whole frame: it also brings every object's box up to date,
    // which later frames start from.
    if (everything) stage_.damageEverything();
    const Affine toPixels = screen_.contentToPixels();
    const Stage::Damage damage = stage_.takeDamage(toPixels);
    const PixelRect output{0, 0, canvas.outputWidth(), canvas.outputHeight()};
    DrawState root;
    root.transform = toPixels;

    if (!damage.everything) {
        std::vector<PixelRect> rects;
        rects.reserve(damage.boxes.size());
        for (const Bounds& box : damage.boxes) rects.push_back(PixelRect::covering(box, 0, output));
        rects = mergeRects(std::move(rects), kMaxRects);
        long long area = 0;
        for (const PixelRect& r : rects) area += r.area();
        if (static_cast<double>(area) > kWholeShare * static_cast<double>(output.area())) {
            everything = true;
        } else if (!rects.empty()) {
            canvas.beginPartialFrame();
            for (PixelRect r : rects) {
                for (int growths = 0;; ++growths) {
                    canvas.beginRegion(r, background);
                    root.cull = &r;
                    stage_.drawFrame(canvas, root);
                    const PixelRect cut = canvas.endRegion();
                    if (cut.empty()) break;
                    if (growths == kMaxGrowths) {
                        everything = true;
                        break;
                    }
                    // Drawn again over the whole of the copies cut; the pixels drawn so far lie inside.
                    r = r.united(cut).intersected(output);
                }
                if (everything) break;
            }
            // A bitmap rewritten in place shows its new pixels only where this frame drew it.
            if (canvas.hasDrawnRewrittenBitmap()) everything = true;
            if (!everything) {
                canvas.finishFrame();
                frame_.rects = canvas.redrawn();
            }
        }
    } else {
        everything = true;
    }

    if (everything) {
        canvas.clear(background);
        root.cull = nullptr;
        stage_.drawFrame(canvas, root);
        canvas.finishFrame();
        frame_.everything = true;
        frame_.rects = canvas.redrawn();
    }
    return frame_;
}

}  // namespace qk
