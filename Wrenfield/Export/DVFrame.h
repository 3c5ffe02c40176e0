// A view of one DV frame, whose header packs are patched in place.
#pragma once

#include <cstdint>

namespace Wrenfield {

class CDVFrame {
public:
    // size 0: derived from the frame (12 DIF sequences for a 625-line frame, else 10).
    CDVFrame(uint8_t* data, uint32_t size) : mData(data), mSize(size) {}
    virtual ~CDVFrame() = default;

    // The frame-sequence pack (0x64) of every DIF sequence: frame number n of the 2:3
    // pulldown and mode m.
    void SetFrameSequencePack(int32_t frameNumber, int32_t mode);
    // The display-aspect field and broadcast bit of every VAUX source-control pack (0x61).
    // Modes 0 to 4; -1 and no change for any other.
    int32_t SetDisplayAspect(int32_t mode);

    static constexpr uint32_t kSequenceBytes = 12000;

private:
    uint32_t SequenceCount() const;
    bool Is625Lines() const { return (mData[3] & 0x80) != 0; }

    uint8_t* mData;
    uint32_t mSize;
};

}  // namespace Wrenfield
