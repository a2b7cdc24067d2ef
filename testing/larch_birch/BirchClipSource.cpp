#include "BirchClipSource.h"

#include <memory>
#include <vector>

#include "ClipEncoder.h"

namespace birchrec {

BirchVideoSource ClipVideoSource(int channels, int streams, int frames, int fps, int gop,
                                 std::string* error) {
    using Clip = std::shared_ptr<const VideoClip>;
    std::vector<std::vector<Clip>> clips(static_cast<size_t>(channels));
    for (int ch = 0; ch < channels; ++ch) {
        for (int s = 0; s < streams; ++s) {
            ClipSpec spec;
            spec.width = s == 0 ? kMainWidth : kSubWidth;
            spec.height = s == 0 ? kMainHeight : kSubHeight;
            spec.fps = fps;
            spec.frameCount = frames;
            spec.gop = gop;
            spec.tag = ch;
            Clip clip = ClipEncoder::Get(spec, error);
            if (!clip)
                return {};
            clips[static_cast<size_t>(ch)].push_back(clip);
        }
    }
    return [clips](int channel, int stream, int frame, bool* key) {
        const AccessUnit& unit = clips[static_cast<size_t>(channel)][static_cast<size_t>(stream)]
                                     ->units[static_cast<size_t>(frame)];
        *key = unit.key;
        return unit.data;
    };
}

}  // namespace birchrec
