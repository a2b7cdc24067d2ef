#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NalUnits.h"

// One picture that came out of the decoder.
struct DecodedPicture {
    int width = 0;
    int height = 0;
    int frameNumber = -1;  // read back from the picture (SyntheticPicture), -1 if unreadable
    int tag = -1;
    bool corrupt = false;  // the decoder concealed damage in this picture
};

// Decodes access units with libavcodec's own H.264 / HEVC decoders, one thread, so each
// picture comes out as soon as its access unit is in. Tests use it to check that what a
// writer stored, or a reader delivered, is real video of the expected frames.
class ClipDecoder {
public:
    explicit ClipDecoder(VideoCodec codec);
    ~ClipDecoder();
    ClipDecoder(const ClipDecoder&) = delete;
    ClipDecoder& operator=(const ClipDecoder&) = delete;

    bool ok() const { return m_impl != nullptr; }
    const std::string& error() const { return m_error; }
    // Feeds one access unit; appends the pictures it completes. False when the decoder
    // rejected the data (the error text says why); decoding may go on with the next unit.
    bool Decode(const uint8_t* data, size_t size, std::vector<DecodedPicture>* out);
    // Drains the pictures still held.
    void Flush(std::vector<DecodedPicture>* out);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_error;
};
