// The frame callback: frames the host renders arrive here on its render threads and are filed
// in the frame queue (or, for H.264, the encoder's frame map) under their frame index.
#include "Module/DebugSettings.h"
#include "Export/ExportResults.h"
#include "DNxParamHelper.h"
#include "Codecs/DV100Compression.h"
#include "Codecs/ExternalCompressors.h"
#include "Export/FramePipeline.h"
#include "KMX/KMX.h"
#include "Export/PixelFormatUtils.h"
#include "Pixwold/Pixwold.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "qelcore/Config.h"
#include "qelcore/TraceRecorder.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "qelmediatypes/TickTime.h"

#include <atomic>
#include <limits>

namespace Wrenfield {

namespace {

namespace tr = qelcore::debug::tracerecorder;
using qelcore::utility::ImmutableString;

constexpr int32_t kBlockProviderLevel = 60;
constexpr int32_t kCopyQuality = 4;

// The pipeline's block providers are registered once, when the library loads.
const bool sBlockProvidersRegistered = [] {
    for (const char* provider : {kGetFrameCallbackBlockProvider, kHostFrameRenderBlockProvider,
                                 kMakeProResCompressedFrameBlockProvider, kPreProcessProResFrameBlockProvider})
        tr::RegisterBlockProvider(provider, {}, kBlockProviderLevel);
    // The value itself carries nothing; storing it is what makes the registration run at load.
    return true;
}();

// Lowers `value` to `limit` unless it is lower already; true when this call lowered it.
template <class T>
bool LowerTo(T& value, T limit) {
    // Several render threads may lower the same value at once. A failed exchange reloads current
    // and the comparison is made again, so limits of 90 and 80 against 100 end at 80 in either
    // order.
    std::atomic_ref<T> ref(value);
    T current = ref.load(std::memory_order_acquire);
    while (limit < current)
        if (ref.compare_exchange_weak(current, limit, std::memory_order_acq_rel)) return true;
    return false;
}

// The bytes a frame's memory holds.
int64_t FrameByteCount(const GV::IVideoFrameRef& frame, const QL::IVideoFrameMemoryAccess& memory) {
    // Pixel frames are counted as bytes per row times height; frames without row access report
    // their whole size as row bytes.
    if (QL::IVideoFrame2DPixelMemoryAccess* rows = QL::Get2DPixelMemoryAccess(frame))
        return rows->GetRowBytes() * int64_t(frame->GetHeight());
    return memory.GetRowBytes();  // opaque bytes: their byte size
}

QL::IVideoFrameMemoryAccess& CheckedMemoryAccess(const GV::IVideoFrameRef& frame) {
    QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
    // Throws instead of returning null. Within a frame callback the exception is caught in
    // AsyncGetFrameCallback, which records an error and stops the export.
    if (!memory || !memory->GetPixelAddress())
        qelcore::config::DoThrowNullPtrException(qelcore::debug::GetTypeName<QL::IVideoFrameMemoryAccess>());
    return *memory;
}

}  // namespace

const ImmutableString& GetFrameCallbackBlockName() {
    // Built on first use; the language makes that happen once even if several render threads
    // arrive together.
    static const ImmutableString name("GetFrameCallback");
    return name;
}
const ImmutableString& HostFrameRenderBlockName() {
    static const ImmutableString name("HostFrameRender");
    return name;
}
const ImmutableString& MakeProResCompressedFrameBlockName() {
    static const ImmutableString name("MakeProResCompressedFrame");
    return name;
}
const ImmutableString& PreProcessProResFrameBlockName() {
    static const ImmutableString name("PreProcessProResFrame");
    return name;
}

bool IsDV100720pFormat(uint32_t pixwoldFormat) {
    return pixwoldFormat == kPW_DV100_720_NTSC || pixwoldFormat == kPW_DV100_720_PAL;
}

void Wrenfield::AsyncGetFrameCallbackThunk(uint32_t, uint64_t context, int64_t frameTime, void* frame,
                                           void* returnRecord) {
    using qelcore::utility::RefCountedObjectWithWeakPtr;
    // context is the weak ID StartVideoRenderer registered. The strong reference taken here keeps
    // the exporter alive until the callback returns, even if its other owners let go meanwhile.
    const auto strong = qelcore::utility::RefPtr<RefCountedObjectWithWeakPtr>::Adopt(
        RefCountedObjectWithWeakPtr::Lock(context));
    // The export is gone: the frame buffer is the host's to clean up.
    auto* exporter = dynamic_cast<Wrenfield*>(strong.Get());
    if (!exporter) return;
    const Reference hold(exporter);
    try {
        exporter->AsyncGetFrameCallback(frameTime, frame, static_cast<SequenceRender_GetFrameReturnRec*>(returnRecord));
    } catch (...) {
        // Nothing may reach the host's render thread.
        exporter->mFirstError.exchange(kZpResultError);
        exporter->mStop.exchange(1);
    }
}

// Runs on a host render thread. It files the frame, then always goes through the same exit steps:
// publish an error, dispose the host's buffer, lower the in-flight count, open the request gate.
void Wrenfield::AsyncGetFrameCallback(int64_t frameTime, void* frameBuffer,
                                      SequenceRender_GetFrameReturnRec* returnRecord) {
    tr::AddBlockEnd(returnRecord ? returnRecord->context : 0);  // the request's block
    const ExportSettings& s = mSettings;
    // Rounds down to the frame holding the time: with 100 ticks a frame, time 250 is frame 2. The
    // same division gives mFirstFrame, so the two can be compared.
    const int32_t index = s.frameDuration > 0 ? int32_t(uint64_t(frameTime) / uint64_t(s.frameDuration)) : 0;
    if (index == mFirstFrame && frameBuffer) TracePixelFormat("Velquin", frameBuffer);

    const tr::ScopedBlock block(kGetFrameCallbackBlockProvider, GetFrameCallbackBlockName(), index);
    // Counted before the frame is touched, because ReleaseVideoRenderer goes ahead as soon as it
    // reads 0.
    mCallbacksInProgress.fetch_add(1, std::memory_order_acq_rel);
    // The very last step, after the frame references below are dropped: from here on the
    // export may release what callbacks use.
    struct InProgress {
        std::atomic<int32_t>& count;
        ~InProgress() { count.fetch_sub(1, std::memory_order_acq_rel); }
    } const inProgress{mCallbacksInProgress};

    // A missing return record counts as a failed render, so the export stops.
    const int32_t status = returnRecord ? returnRecord->status : kZpResultError;
    // Declared after inProgress, hence destroyed before it. Moved above it, they would still hold
    // frames when the count drops and the renderer may be released. FileDeliveredFrame fills them
    // by reference for the same reason.
    GV::IVideoFrameRef delivered, filed;
    bool completed = false;
    try {
        FileDeliveredFrame(index, frameTime, frameBuffer, status, returnRecord ? returnRecord->repeatCount : 1,
                           delivered, filed);
        completed = true;
    } catch (...) {
    }

    // The exit step, whether or not the body ran to its end.
    const int32_t exitStatus = completed ? status : kZpResultError;
    // An early end of the sequence is no error at this point; FileDeliveredFrame decides whether
    // it shortens the export or stops it.
    if (!completed || (exitStatus != kZpResultSuccess && exitStatus != kZpResultSequenceEndsEarly)) {
        mFirstError.exchange(exitStatus);  // the error first: a stop is never seen without it
        mStop.exchange(1);
    }
    // Reached after a stop, an error or an exception too, so the host's buffer is disposed once on
    // each of these ways.
    if (frameBuffer && mVixelSuite && mVixelSuite->DisposeFrameBuffer) mVixelSuite->DisposeFrameBuffer(frameBuffer);
    // The H.26x encoder feed takes its frames off the in-flight count itself.
    if (!IsH26xCodec(GetVideoCodecParam(GetExporterID()))) mFramesInFlight.fetch_sub(1, std::memory_order_acq_rel);
    // Opened last, so that whoever it wakes finds the error, the stop flag and the count already
    // up to date. It is opened after a failure as well, or a waiting requester could stay blocked.
    mRequestGate.Open();
}

// Sorts out early ends and errors, works out how many frames this one stands for, then converts
// and files it: H.264 frames in the encoder's map, all others in the frame queue. Once the export
// is stopping, frames are dropped unfiled.
void Wrenfield::FileDeliveredFrame(int32_t index, int64_t frameTime, void* frameBuffer, int32_t status,
                                   int32_t repeatCount, GV::IVideoFrameRef& delivered, GV::IVideoFrameRef& frame) {
    if (mStop.load(std::memory_order_acquire)) return;
    const ExportSettings& s = mSettings;

    if (status == kZpResultSequenceEndsEarly && KMX::GetApplicationType() == 1) {
        // The sequence ends before this frame: the export ends here, and so does its audio.
        if (LowerTo(mEndFrame, index) && s.hasAudio) {
            // The sound is cut at the start of the missing frame. At 25 frames a second and 48000
            // Hz, an end at frame 240 is 9.6 s, about sample 460800. Only a call that lowered the
            // end frame does this.
            const int64_t sampleDuration =
                s.sampleRate > 0 ? qelmediatypes::kTicksPerSecond / s.sampleRate : std::numeric_limits<int64_t>::max();
            LowerTo(mAudioEnd, qelmediatypes::TickTime::ToFrame64(int64_t(index) * s.frameDuration, sampleDuration));
        }
        return;
    }
    if (status != kZpResultSuccess) {
        int32_t none = 0;
        // Keeps an error that is already stored, and stores this one before the stop flag is
        // raised.
        mFirstError.compare_exchange_strong(none, status);
        mStop.exchange(1);
        return;
    }

    const int64_t fromFirst = int64_t(index) - mFirstFrame;
    // A count below 1 becomes 1, and the first three frames of the export stand only for
    // themselves. With first frame 100, a count of 5 becomes 1 at index 101 but stays 5 at index
    // 103.
    int64_t repeat = repeatCount < 1 || (fromFirst >= 0 && fromFirst <= 2) ? 1 : repeatCount;
    const int32_t end = GetEndFrameIndex();
    // Keeps a run inside the export: index 103 with a count of 5 and an end of 106 is cut to 3,
    // for frames 103, 104 and 105.
    if (index + repeat > end) repeat = int64_t(end) - index;  // below 1 past a lowered end

    const uint32_t codec = GetVideoCodecParam(GetExporterID());
    delivered = QL::GetVideoFrameFromVixel(frameBuffer);
    // delivered keeps the host's frame referenced while frame may be replaced by converted ones
    // below.
    frame = delivered;

    if (codec == FourCC("avc1")) {
        void* parked = frame ? QL::NewVixelFromVideoFrame(PrepareH26xFrame(frame)) : nullptr;
        if (!parked) {
            // Nothing the encoder could take: the export stops.
            mFirstError.exchange(kZpResultError);
            mStop.exchange(1);
            return;
        }
        bool inserted = false;
        {
            // The lock covers only the insertion; the conversion above ran outside it, so render
            // threads can convert at the same time.
            qelcore::threads::RecursiveMutexLock lock(mH26xFrameLock, kLockLimitMs);
            inserted = mH26xFrames.try_emplace(index, H26xFrameEntry{int32_t(repeat), parked}).second;
        }
        // The index was already taken, so the map did not accept this buffer and nothing else
        // would dispose it.
        if (!inserted && mVixelSuite && mVixelSuite->DisposeFrameBuffer) mVixelSuite->DisposeFrameBuffer(parked);
        return;
    }

    const uint32_t callbackFormat = s.callbackPixelFormat;
    if (frame && s.frameProcessing &&
        ((callbackFormat >> 24) != 0 || IsProResFamilyCodec(codec) || codec == FourCC("CFHD"))) {
        const qelmediatypes::PixelFormat format = frame->GetPixelFormat();
        // Says whether the host delivered the frame already compressed. Such a frame is not
        // encoded again for DNx or rle, and for CFHD only its metadata is patched.
        const bool compressed = qelmediatypes::IsCompressedName(format.format);
        GV::IVideoFrameRef made;
        if (IsDNxCodec(codec) && !compressed) {
            MakeDNxHDCompressedFrame(made, frameBuffer);
            frame = made;
        } else if (codec == FourCC("CFHD")) {
            if (compressed)
                PatchCineFormSampleMetadata(made, frameBuffer, index);
            else
                MakeCineFormCompressedFrame(made, frameBuffer, index);
            frame = made;
        } else if (codec == FourCC("rle ") && IsAnimationNativeEncoderEnabled() && !compressed) {
            // With the native encoder off, an uncompressed frame falls through to the plain
            // conversion at the end of the chain.
            MakeAnimationCompressedFrame(made, frameBuffer);
            frame = made;
        } else if (IsProResFamilyCodec(codec) &&
                   !(format == qelmediatypes::LookupPixelFormat(CompressedFrameFormatName(codec)))) {
            // The test is for the codec's own format, not for any compressed one, so a frame
            // compressed in another format is encoded here too.
            MakeProResCompressedFrame(*this, made, frameBuffer, frameTime);
            frame = made;
        } else if (!compressed) {
            // A copy of the count, because the conversion takes an int32_t and may reset it to 1.
            int32_t fileRepeat = int32_t(repeat);
            frame = ConvertToCallbackFormat(frame, index, fileRepeat);
            repeat = fileRepeat;
        }
    }
    // A frame that is empty by now skips this step but is still filed, so its index has an entry
    // in the queue.
    if (frame) frame = ConvertDeliveredFrame(frame);

    // Taken only after the conversions. Frames can arrive out of order; filing them by index is
    // what lets them be written in order.
    qelcore::threads::RecursiveMutexLock lock(mFrameQueueLock, kLockLimitMs);
    auto [entry, inserted] = mFrameQueue.try_emplace(index);
    // An index already filed keeps its entry; this frame is dropped.
    if (inserted) entry->second.push(FrameQueueEntry{frame, int32_t(repeat), index, 0, 0, 1});
}

// Returns the frame itself when it needs no conversion, and also when creating or filling the new
// frame fails; the caller cannot tell these cases apart by the result.
GV::IVideoFrameRef Wrenfield::ConvertToCallbackFormat(const GV::IVideoFrameRef& frame, int32_t index,
                                                      int32_t& repeat) {
    const ExportSettings& s = mSettings;
    const uint32_t callbackFormat = s.callbackPixelFormat;
    const qelmediatypes::PixelFormat target = PW_PWPixelFormatToQELPixelFormat(callbackFormat);
    const bool dv100 = IsDV100720pFormat(callbackFormat);
    bool dvcpro = false;
    if (callbackFormat == kPW_DV25_PAL) {
        // The DV header's application identifier tells DVCPRO from DV.
        const QL::IVideoFrameMemoryAccess& memory = CheckedMemoryAccess(frame);
        // The size is tested first because the fifth byte is read next. Only its low three bits
        // count: 0x79 gives 1 and matches, 0x78 gives 0 and does not.
        dvcpro = FrameByteCount(frame, memory) > 4 && (memory.GetPixelAddress()[4] & 7) == 1;
    }
    // A matching format is not enough for the DV100 720p formats or a frame marked by the header
    // test above; those are always processed further.
    if (frame->GetPixelFormat() == target && !dv100 && !dvcpro) return frame;

    const qelmediatypes::PixelAspectRatio aspect{int32_t(s.pixelAspectNumerator), int32_t(s.pixelAspectDenominator)};
    const qelmediatypes::color::ColorSpace colorSpace = frame->GetColorSpace();
    GV::IVideoFrameRef converted;
    if (QL::CreateVideoFrame(converted, target, uint32_t(s.width), uint32_t(s.height), aspect, colorSpace, false,
                             false) < 0)
        return frame;
    const auto copy = [](const GV::IVideoFrameRef& from, const GV::IVideoFrameRef& to) {
        return QL::VideoFrameManipulators::CopyFrame(from, to, kCopyQuality, {}) >= 0;
    };

    if (dv100) {
        // Successive frames are compressed with different channel offsets, so one result cannot
        // stand for a run of frames.
        repeat = 1;
        const QL::IVideoFrameMemoryAccess& source = CheckedMemoryAccess(frame);
        const QL::IVideoFrameMemoryAccess& destination = CheckedMemoryAccess(converted);
        const QL::IVideoFrame2DPixelMemoryAccess* rows = QL::Get2DPixelMemoryAccess(frame);
        // Alternates between 0 and 2, counted from the first exported frame: with first frame 100,
        // index 100 gets 0, 101 gets 2 and 102 gets 0.
        const int32_t channelOffset = 2 * int32_t((int64_t(index) - mFirstFrame) % 2 != 0);
        // A result of 0 is success; after anything else the general frame copy below is tried.
        if (CompressDV100720p(source.GetPixelAddress(), rows ? rows->GetRowBytes() : source.GetRowBytes(),
                              PW_QELPixelFormatToPWPixelFormat(frame->GetPixelFormat()), frame->GetWidth(),
                              frame->GetHeight(), destination.GetPixelAddress(), destination.GetRowBytes(),
                              channelOffset, callbackFormat) == 0)
            return converted;
        return copy(frame, converted) ? converted : frame;
    }
    if (dvcpro && frame->GetPixelFormat() == target) {
        // DV in, DVCPRO out: through 8-bit Y'CbCr.
        GV::IVideoFrameRef intermediate;
        if (QL::CreateVideoFrame(intermediate, qelmediatypes::LookupPixelFormat(qelmediatypes::PixelFormatName("vuyx")),
                                 uint32_t(s.width), uint32_t(s.height), aspect, colorSpace, false, false) < 0)
            return frame;
        // The second copy runs only if the first succeeded. Source and destination share one
        // format here, so it is the step through the intermediate that makes the frame be encoded
        // anew.
        return copy(frame, intermediate) && copy(intermediate, converted) ? converted : frame;
    }
    return copy(frame, converted) ? converted : frame;
}

// Makes a new frame even when the format already matches, because AsyncGetFrameCallback disposes
// the host's buffer while the encoder may still be waiting to take this one. Size, pixel aspect
// and colour space are kept. The target format is set in StartVideo. An empty result means
// failure.
GV::IVideoFrameRef Wrenfield::PrepareH26xFrame(const GV::IVideoFrameRef& frame) {
    GV::IVideoFrameRef prepared;
    if (!frame || QL::CreateVideoFrame(prepared, mRenderPixelFormat, frame->GetWidth(), frame->GetHeight(),
                                       frame->GetPixelAspectRatio(), frame->GetColorSpace(), false, false) < 0)
        return {};
    if (QL::VideoFrameManipulators::CopyFrame(frame, prepared, kCopyQuality, {}) < 0) return {};
    return prepared;
}

}  // namespace Wrenfield
