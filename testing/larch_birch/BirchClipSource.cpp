/*
 * Encodes every clip of a plan before writing starts: one clip per stream for each channel, tagged
 * with the channel number. Stream 0 uses the main size and every other stream the sub-stream size.
 * The returned source keeps the table of shared clips and serves one access unit at a time along
 * with its key flag.
 */
#include "BirchClipSource.h"

#include <memory>
#include <vector>

#include "ClipEncoder.h"

namespace birchrec {

BirchVideoSource ClipVideoSource(const BirchClipSpec& c, std::string* error) {
    using Clip = std::shared_ptr<const VideoClip>;
    std::vector<std::vector<Clip>> clips(static_cast<size_t>(c.channels));
    for (int ch = 0; ch < c.channels; ++ch) {
        for (int s = 0; s < c.streams; ++s) {
            ClipSpec spec;
            spec.width = s == 0 ? c.mainWidth : kSubWidth;
            spec.height = s == 0 ? c.mainHeight : kSubHeight;
            spec.fps = c.fps;
            spec.frameCount = c.frames;
            spec.gop = c.gop;
            spec.tag = ch;
            spec.crf = 30;
            Clip clip = ClipEncoder::Get(spec, error);
            // The first failing clip makes the whole source empty.
            if (!clip)
                return {};
            clips[static_cast<size_t>(ch)].push_back(clip);
        }
    }
    // No bounds checks: channel, stream and frame must lie within the clips made above, with frame
    // below spec.frames.
    return [clips](int channel, int stream, int frame, bool* key) {
        const AccessUnit& unit = clips[static_cast<size_t>(channel)][static_cast<size_t>(stream)]
                                     ->units[static_cast<size_t>(frame)];
        *key = unit.key;
        return unit.data;
    };
}

}  // namespace birchrec
