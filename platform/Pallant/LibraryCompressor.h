// The codec library's compressors: libavcodec encoders behind the Compressor interface.
#pragma once

#include "Bands.h"
#include "InputRows.h"
#include "RowPool.h"
#include "Pallant/Compressor.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <atomic>
#include <memory>
#include <span>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Pallant::detail {

// What a codec decides at Initialize: the encoder and how to set it up.
struct EncoderSetup {
    const char* encoder = nullptr;
    AVPixelFormat pixelFormat = AV_PIX_FMT_NONE;
    InputLayout layout = InputLayout::ARGB8;
    std::vector<std::pair<std::string, std::string>> options;  // the encoder's private options
    int64_t bitRate = 0;
    int gopSize = 0;
    bool sliceThreads = true;
    // Rows of the host's bottom-up formats (IsBottomUpPacked) given with positive row bytes
    // are stored that way, the bottom row first in memory, as the exporter writes them for
    // this codec. Otherwise positive row bytes always mean the top row first.
    bool bottomUpFormatsStoredBottomUp = false;
    bool interlaced = false;
    bool topFieldFirst = true;
    bool experimental = false;
    // Bands: with bandLines, pictures taller than one band are cut into bands of that many
    // rows, each encoded by its own single-threaded encoder, and join makes the bands' frames
    // one frame. rateOption names the encoder's integer option that the bands take from the
    // whole picture's encoder, so they spend bits as it would.
    uint32_t bandLines = 0;
    BandJoiner join = nullptr;
    const char* rateOption = nullptr;
    // The width in pixels at which a row can be cut into parts, each encoded on its own with
    // the rate of the whole picture (0: rows are never cut).
    uint32_t partColumns = 0;
    // With bands, the row threads wait for the next picture awake for a while before they
    // sleep: for encoders whose pictures keep every core busy one after another, so a thread
    // never starts a picture late for having slept. Where the host's threads need the cores
    // between pictures (short pictures come quicker than the host makes them) they sleep.
    bool stayAwake = false;
    AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange range = AVCOL_RANGE_UNSPECIFIED;
};

struct InitRequest {
    uint32_t width, height;
    uint8_t flag;
    const qelmediatypes::PixelFormat& format;
    const CodecParams& params;
};

class LibraryCompressor : public Compressor {
public:
    explicit LibraryCompressor(uint32_t codecType) : mCodecType(codecType) {}
    ~LibraryCompressor() override;

    uint32_t GetCodecType() const override { return mCodecType; }
    bool IsInitialized() const override;
    qelmediatypes::PixelFormat GetInputFormat() const override;
    int32_t Initialize(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                       const qelmediatypes::PixelFormat& inputFormat, const CodecParams& params) final;
    int32_t Compress(const void* source, uint32_t size, int32_t rowBytes, void** output,
                     uint32_t* outputSize) final;
    int32_t End() final;

    // The frame size of an initialised compressor; 0 x 0 otherwise.
    std::pair<uint32_t, uint32_t> FrameSize() const;

protected:
    // Checks the request and fills the set-up; kCompressorOK or the reason to refuse.
    virtual int32_t Prepare(const InitRequest& request, EncoderSetup& setup) const = 0;

private:
    void Release();
    // Makes mFrame a picture no one else holds; false when memory runs out.
    bool TakeWritableFrame();
    // Opens bands of the picture for the set-up; false when an encoder does not open or
    // cannot be given the whole picture's rate.
    bool OpenBands(const AVCodec* codec, const EncoderSetup& s, uint32_t threads);
    void FreeBands();
    // Lays out the joined frame of the bands' frames and makes room for it in mJoined, its
    // headers written; false when a band failed or the join refuses them.
    bool LayOutJoined();
    // Encodes the picture in bands and joins their frames into mJoined.
    int32_t CompressBands(const uint8_t* top, int64_t rowBytes, int64_t pts);

    // One band of the picture and its encoder: whole rows, or a part of one row.
    struct Band {
        AVCodecContext* context = nullptr;
        AVFrame* picture = nullptr;  // the band's rows of mFrame
        AVPacket* packet = nullptr;
        uint32_t first = 0, lines = 0;
        uint32_t x = 0, width = 0;  // the columns of a part; all of them for whole rows
        int64_t planeOffset[AV_NUM_DATA_POINTERS] = {};  // bytes to column x in each plane
        uint32_t cutRow = UINT32_MAX;                    // a part: its row in mCutRows
        bool encoded = false;
    };
    // A row cut into parts: its lines, which one thread converts before any part of the row is
    // encoded; converted holds the pts of the frame they were last converted for.
    struct CutRow {
        uint32_t first = 0, lines = 0;
        std::atomic<int64_t> converted{-1};
    };

    const uint32_t mCodecType;
    mutable std::mutex mMutex;
    AVCodecContext* mContext = nullptr;
    AVFrame* mFrame = nullptr;       // the picture the next call fills
    AVFrame* mSpareFrame = nullptr;  // for encoders that keep the last picture (qtrle)
    AVPacket* mPacket = nullptr;
    std::vector<Band> mBands;  // empty: mContext encodes the whole picture
    std::unique_ptr<CutRow[]> mCutRows;
    uint32_t mCutRowCount = 0;
    BandJoiner mJoin = nullptr;
    std::vector<std::span<const uint8_t>> mBandBytes;
    JoinLayout mJoinLayout;
    std::unique_ptr<uint8_t[]> mJoined;  // the joined frame
    size_t mJoinedCapacity = 0;
    std::unique_ptr<RowPool> mRowPool;  // for pictures worth sharing out
    qelmediatypes::PixelFormat mFormat{};
    InputLayout mLayout = InputLayout::ARGB8;
    uint64_t mMinRowBytes = 0;
    bool mPositiveRowsBottomUp = false;
    int64_t mNextPts = 0;
    CompressedOutput mOutput;
};

// The library's compressor for a codec type, or null for a type it has none for.
std::shared_ptr<Compressor> MakeLibraryCompressor(uint32_t codecType);

}  // namespace Pallant::detail
