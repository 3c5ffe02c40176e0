/*
 * Stands in for the H.264 encoder by recording the calls made to it and playing back results and
 * encoded units set by a test. Init, StartVideoPass, PushVideoFrame and Finish add to one call
 * list, so their order can be checked. Encoded units go out through Report, which makes a unit
 * current, rewinds the read position and runs the event callback; the callback then fetches the
 * bytes through the stream's two functions. There is one current unit and one read position, so a
 * unit must be read before its callback returns.
 */
#include "h264/FakeEncoder.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace h264test {

// Writes the bytes as decimal numbers with single spaces, so 01 00 FF gives "1 0 255" and no bytes
// give an empty string. Without the cast to int they would be printed as characters.
std::string Bytes(const void* data, size_t size) {
    std::ostringstream out;
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) out << (i ? " " : "") << int(b[i]);
    return out.str();
}

// Puts a whole Init call on one line with a label before each value, so two calls can be compared
// as strings and a difference can be read off. The texts appear only by their joined length, and
// the reserved arguments by number. A field added to InitCall must be added here too, or a
// difference in it goes unnoticed.
std::string Text(const InitCall& c) {
    std::ostringstream o;
    o << "video " << c.hasVideo << " audioOnly " << c.audioOnly << " ticks " << c.ticksPerFrame << " size "
      << c.width << "x" << c.height << " aspect " << c.aspectNum << ":" << c.aspectDen << " field " << c.fieldType
      << " tv " << c.tvStandard << " profile " << c.profile << " level " << c.level << " #11 " << c.reserved11
      << " hdr10 " << c.hdr10 << " hdr10Metadata [" << c.hdr10Metadata << "] encoding " << c.bitrateEncoding
      << " target " << c.target << " max " << c.max << " keyframeSet " << c.keyframeIntervalSet << " keyframes "
      << c.keyframeInterval << " audioEncoder " << c.audioEncoder << " mux " << c.multiplexer << " compat "
      << c.compatibility << " #22 " << c.reserved22 << " texts " << c.texts.size() << " #27 " << c.reserved27
      << " bPictures " << c.bPictures << " hardware " << c.hardware << " rec2020 " << c.rec2020 << " hdrTransfer "
      << c.hdrTransfer << " colorCodes [" << c.colorCodes << "] colorManagement " << c.colorManagement
      << " sourceStart " << c.sourceStartFrame << " #35 " << c.reserved35 << " range " << c.start << ".." << c.end
      << " creator " << c.frameBufferCreator << " ticksAgain " << c.ticksPerFrameAgain << " burnIn " << c.burnIn
      << " #41 " << c.reserved41 << " callback " << c.callbackInstalled << " context " << c.context;
    return o.str();
}

// The stream functions capture nothing and find their encoder through the stream's owner pointer.
FakeEncoder::FakeEncoder() {
    mFunctions.available = [](const Pallant::H26xOutputStream* s) {
        const FakeEncoder* self = static_cast<const Stream*>(s)->owner;
        const size_t limit = std::min(self->mCurrent.delivered, self->mCurrent.bytes.size());
        // Announces the full rest of the unit even when less will be delivered, and 0 once the
        // deliverable part is read. With 10 bytes of which 5 are delivered it says 10, then 0
        // after those 5 are taken.
        return uint32_t(self->mRead < limit ? self->mCurrent.bytes.size() - self->mRead : 0);
    };
    mFunctions.read = [](Pallant::H26xOutputStream* s, void* destination, uint32_t size) {
        FakeEncoder* self = static_cast<Stream*>(s)->owner;
        const size_t limit = std::min(self->mCurrent.delivered, self->mCurrent.bytes.size());
        // The comparison comes before the subtraction because both values are unsigned, and a read
        // position past the limit would wrap to a huge count.
        const size_t n = std::min<size_t>(size, limit > self->mRead ? limit - self->mRead : 0);
        std::memcpy(destination, self->mCurrent.bytes.data() + self->mRead, n);
        self->mRead += n;
        return uint32_t(n);
    };
    mStream.functions = &mFunctions;
    // Points back at this object, so the fake has to stay at the address where it was constructed.
    mStream.owner = this;
}

int32_t FakeEncoder::Init(bool hasVideo, bool audioOnly, const qelmediatypes::FrameRate& frameRate, int32_t width,
                          int32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect, int32_t fieldType,
                          int32_t tvStandard, int32_t profile, int32_t level, int32_t reserved11, bool hdr10,
                          const colorimetry_t& hdr10Metadata, int32_t bitrateEncoding, double targetMbps,
                          double maxMbps, bool keyframeIntervalSet, int32_t keyframeInterval,
                          const std::shared_ptr<Pallant::H26xAudioEncoder>& audioEncoder, int32_t multiplexer,
                          int32_t streamCompatibility, int32_t reserved22, const std::u16string& text23,
                          const std::u16string& text24, const std::u16string& text25, const std::u16string& text26,
                          int32_t reserved27, bool bPictures, bool hardware, bool rec2020, bool hdrTransfer,
                          const zpSEIColorCodesRec& colorCodes, bool colorManagement, int64_t sourceStartFrame,
                          uint64_t reserved35, const qelmediatypes::TickTime& start,
                          const qelmediatypes::TickTime& end,
                          const Pallant::H26xFrameBufferCreatorSuite* frameBufferCreator,
                          qelmediatypes::FrameRate frameRateAgain, int32_t burnInType, bool reserved41) {
    // Recorded before the result is decided, so a refused Init shows up in the lists as well.
    calls.push_back("init");
    // The values are positional and must keep the field order of InitCall. The audio encoder, the
    // buffer creator and the callback are reduced to whether they are present, and the four texts
    // are joined, so one that is not empty shows in the total length.
    inits.push_back({hasVideo, audioOnly, frameRate.TicksPerFrame(), width, height, pixelAspect.numerator,
                     pixelAspect.denominator, fieldType, tvStandard, profile, level, reserved11, hdr10,
                     Bytes(&hdr10Metadata, sizeof hdr10Metadata), bitrateEncoding, targetMbps, maxMbps,
                     keyframeIntervalSet, keyframeInterval, audioEncoder != nullptr, multiplexer,
                     streamCompatibility, reserved22, text23 + text24 + text25 + text26, reserved27, bPictures,
                     hardware, rec2020, hdrTransfer, Bytes(&colorCodes, sizeof colorCodes), colorManagement,
                     sourceStartFrame, reserved35, start.Ticks(), end.Ticks(), frameBufferCreator != nullptr,
                     frameRateAgain.TicksPerFrame(), burnInType, reserved41, mEventCallback != nullptr,
                     mEventContext});
    // A refused Init leaves the input format as it was, which lets a test tell that nothing was
    // set up.
    if (initResult == 0) mInputPixelFormat = inputPixelFormat;
    return initResult;
}

int32_t FakeEncoder::StartVideoPass(int32_t pass) {
    calls.push_back("pass " + std::to_string(pass));
    return passResult;
}

int32_t FakeEncoder::PushVideoFrame(const void* pixels, int32_t rowBytes, int32_t width, int32_t height) {
    calls.push_back("push");
    // Keeps the address and not the pixels; the caller may dispose of the frame after the push, so
    // the pointer is for comparison only.
    pushes.push_back({pixels, rowBytes, width, height});
    if (!unitPerPush.empty()) {
        // Copied and taken off the list before it is reported, so a push made from inside the
        // callback would get the next unit.
        const ScriptedUnit unit = unitPerPush.front();
        unitPerPush.pop_front();
        Report(unit);
    }
    // Results are matched to pushes by position, and pushes beyond the list succeed: with {0, -4}
    // the second push fails and a third returns 0.
    return pushes.size() <= pushResults.size() ? pushResults[pushes.size() - 1] : 0;
}

int32_t FakeEncoder::Finish(int32_t) {
    calls.push_back("finish");
    // The remaining units go out before the end event, because the receiver files its last picture
    // when the stream ends.
    for (const ScriptedUnit& u : unitsAtFinish) Report(u);
    // Set here as well as in Report, since a stream may end without a single unit. The end event
    // carries no data, so the callback gets null.
    mStream.context = mEventContext;
    if (mEventCallback) mEventCallback(&mStream, this, Pallant::kH26xEventEndOfStream, nullptr);
    return 0;
}

int32_t FakeEncoder::GetDecoderConfiguration(void* destination, uint32_t* size) {
    // A call without a destination asks for the size, and a second call with a buffer of at least
    // that size gets the bytes.
    if (!destination) {
        *size = uint32_t(decoderConfiguration.size());
        return 0;
    }
    // Nothing is copied and the caller's size is left unchanged when the buffer is too small.
    if (*size < decoderConfiguration.size()) return Pallant::kH26xErrBufferTooSmall;
    std::memcpy(destination, decoderConfiguration.data(), decoderConfiguration.size());
    *size = uint32_t(decoderConfiguration.size());
    return 0;
}

// Plays one unit to the callback, and does so before returning. The event data lives on this stack
// frame, so a receiver must copy what it wants to keep.
void FakeEncoder::Report(const ScriptedUnit& unit) {
    mCurrent = unit;
    // Each unit is read from its start, even if the one before was not read to its end.
    mRead = 0;
    Pallant::H26xEventData data;
    data.pictureType = unit.pictureType;
    data.timeStamp = unit.timeStamp;
    mStream.context = mEventContext;
    if (mEventCallback) mEventCallback(&mStream, this, Pallant::kH26xEventSampleReady, &data);
}

}  // namespace h264test
