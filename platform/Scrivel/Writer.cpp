// The movie writer: streams samples into 'mdat' and builds the 'moov' at Finish.
#include <algorithm>
#include <ctime>
#include <new>

#include "Boxes.h"
#include "Descriptions.h"
#include "DiskWriter.h"
#include "SampleTable.h"
#include "Scrivel/QTWriter.h"

namespace QT {
namespace detail {
namespace {

// Wide enough for a 64-bit value times a 32-bit timescale plus the rounding term, so Rescale can't
// overflow before its clamp.
__extension__ typedef unsigned __int128 Wide;

// value in units of 1/from, in units of 1/to; rounded up or to the nearest.
uint64_t Rescale(uint64_t value, uint32_t from, uint32_t to, bool nearest) {
    // 1001 units at 30000 are 20.02 units at 600: rounding up gives 21, to the nearest 20. The
    // divisor must not be 0, which Open and AddTrack ensure for the timescales.
    const Wide n = Wide(value) * to + (nearest ? from / 2 : from - 1);
    const Wide r = n / from;
    return r > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(r);
}

// These offsets follow from what Open writes: 'ftyp' takes 20 bytes, 'wide' 8 and the short 'mdat'
// header 8. They have to change together with that header.
constexpr uint64_t kWideAt = 20;       // 'wide', replaced by a 64-bit 'mdat' header if needed
constexpr uint64_t kMdatAt = 28;
constexpr uint64_t kMediaStart = 36;   // first sample byte
constexpr uint32_t kTextEncodingUtf8 = 0x100;

struct UserItem {
    uint32_t code;
    std::vector<uint8_t> bytes;
};

struct Track {
    uint32_t id = 0;
    int32_t type = 0;
    uint32_t timescale = 0;
    uint32_t width = 0, height = 0;
    std::shared_ptr<QTDescription> description;
    // Points into the object that description holds, so that shared pointer must live as long as
    // the track.
    const Entry* entry = nullptr;
    uint32_t bytesPerFrame = 0;  // sound only
    SampleTable table;
    // Whether the next sample may join the last chunk; FlushTrack clears it. Joining also requires
    // that no other bytes came in between.
    bool chunkOpen = false;
    uint64_t lastEnd = 0;  // file offset just past the last sample
    uint64_t startOffset = 0;  // track timescale
    // Ids of the tracks this one refers to, without duplicates.
    std::vector<uint32_t> timecodeRefs, chapterRefs;
    std::vector<UserItem> userData;
};

uint32_t HandlerType(int32_t type) {
    switch (type) {
    case kTrackVideo: return FourCC("vide");
    case kTrackSound: return FourCC("soun");
    case kTrackTimecode: return FourCC("tmcd");
    case kTrackClosedCaption: return FourCC("clcp");
    // AddTrack admits only types from kTrackVideo to kTrackText, so of those it is the text type
    // that ends up here.
    default: return FourCC("text");
    }
}

const char* HandlerName(int32_t type) {
    switch (type) {
    case kTrackVideo: return "Video Media Handler";
    case kTrackSound: return "Sound Media Handler";
    case kTrackTimecode: return "Time Code Media Handler";
    case kTrackClosedCaption: return "Closed Caption Media Handler";
    default: return "Text Media Handler";
    }
}

int32_t CheckBytes(const void* bytes, uint64_t size) {
    if (bytes == nullptr && size != 0) return kErrInvalidArgument;
    // Leaves room for the 8-byte box header, so that the whole box still has a 32-bit size.
    if (size > UINT32_MAX - 8) return kErrTooLarge;
    return kNoErr;
}

// One writer makes one movie: the state goes from Closed to Open to Finished and not back. Write
// failures stick in mFailure, and later sample calls answer it without touching the file. Nothing
// here is locked, so calls on one writer must not overlap; only DiskWriter has a thread of its
// own.
class Writer final : public QTWriter {
public:
    int32_t Open(const char16_t* path, uint32_t movieTimescale, int32_t buffers) override;
    int32_t AddTrack(int32_t type, uint32_t timescale, uint32_t width, uint32_t height,
                     const std::shared_ptr<QTDescription>& description, uint64_t* outTrack) override;
    int32_t AddSample(uint64_t track, const void* bytes, uint64_t size, uint32_t count,
                      int64_t duration, int64_t reserved, uint32_t value, uint8_t flag) override;
    int32_t AppendToLastSample(uint64_t track, const void* bytes, uint64_t size) override;
    int32_t FlushTrack(uint64_t track) override;
    int32_t AddTextSample(uint64_t track, const char16_t* text, int64_t duration) override;
    int32_t SetTrackUserData(uint64_t track, uint32_t code, const void* bytes, uint32_t size) override;
    int32_t AddMovieUserData(uint32_t code, const void* bytes, uint32_t size) override;
    int32_t AddTrackReference(uint64_t from, uint64_t to, int32_t kind) override;
    int32_t SetTrackStartOffset(uint64_t track, int64_t offset) override;
    int32_t Finish() override;
    int64_t GetDuration() override;

private:
    enum class State { Closed, Open, Finished };

    // Answers 0 and sets *t for a usable track of an open writer.
    int32_t Find(uint64_t handle, Track*& t);
    int32_t Fail(int32_t e) {
        // Keeps the first failure for Finish to report, while the caller gets the present one.
        if (mFailure == 0) mFailure = e;
        return e;
    }
    // A call the test hooks fail: answered as a write error would answer it (0: not failed).
    int32_t InjectedFault() {
        const int32_t e = detail::CountCall();
        if (e != 0 && mState == State::Open) Fail(e);
        return e;
    }
    int32_t WriteSamples(Track& t, const void* bytes, uint32_t sampleSize, uint32_t count,
                         uint32_t duration, uint32_t value, uint8_t flag);
    uint64_t TrackDuration(const Track& t) const;  // movie timescale
    uint64_t MovieDuration() const;
    int32_t WriteMovie();
    void WriteTrack(BoxBuilder& b, const Track& t) const;

    State mState = State::Closed;
    DiskWriter mDisk;
    uint32_t mTimescale = 0;
    int32_t mFailure = 0;  // a write or allocation failure: nothing more can be written
    // A handle is the index here plus 1, so tracks must not be removed or reordered while the
    // writer is open.
    std::vector<std::unique_ptr<Track>> mTracks;
    std::vector<UserItem> mUserData;
    // Holds bytes only within one call. It can be reused at once, because DiskWriter::Append has
    // written or copied them by the time it returns.
    std::vector<uint8_t> mScratch;
    uint64_t mCreated = 0;  // seconds since 1904
};

int32_t Writer::Open(const char16_t* path, uint32_t movieTimescale, int32_t buffers) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    // After a failed Open the state is still Closed, so Open may be tried again; after Finish it
    // may not.
    if (mState != State::Closed) return kErrWrongState;
    if (path == nullptr || movieTimescale == 0) return kErrInvalidArgument;
    std::string utf8;
    try {
        utf8 = ToUtf8(path);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    if (const int32_t e = mDisk.Open(utf8, buffers); e != 0) return e;

    BoxBuilder head;
    size_t box = head.Open(FourCC("ftyp"));
    head.U32(FourCC("qt  "));
    head.U32(0x20050300);
    head.U32(FourCC("qt  "));
    head.Close(box);
    head.Close(head.Open(FourCC("wide")));
    head.U32(0);  // 'mdat' size: to the end of the file until Finish sets it
    head.U32(FourCC("mdat"));
    // Passed as non-sample bytes, so the sparse test mode really writes the header, which the
    // final size patch relies on.
    if (const int32_t e = mDisk.Append(head.Data().data(), head.Size(), false); e != 0) {
        mDisk.Close();
        return e;
    }
    mTimescale = movieTimescale;
    mFailure = 0;
    // time() counts from 1970, and the constant is the number of seconds from 1904 to then (24107
    // days of 86400 seconds).
    mCreated = static_cast<uint64_t>(std::time(nullptr)) + 2082844800u;
    mState = State::Open;
    return kNoErr;
}

int32_t Writer::AddTrack(int32_t type, uint32_t timescale, uint32_t width, uint32_t height,
                         const std::shared_ptr<QTDescription>& description, uint64_t* outTrack) {
    // Cleared before any check, so a failed call leaves 0, which Find rejects as a handle.
    if (outTrack != nullptr) *outTrack = 0;
    if (const int32_t e = InjectedFault(); e != 0) return e;
    if (mState != State::Open) return kErrWrongState;
    // Width and height go into the track header as 16.16 fixed point, which leaves 16 bits for the
    // whole part.
    if (outTrack == nullptr || timescale == 0 || width > 0xFFFF || height > 0xFFFF)
        return kErrInvalidArgument;
    if (type < kTrackVideo || type > kTrackText) return kErrInvalidArgument;
    // The cast also gives null for an empty description, so that case is refused here too.
    const auto* entry = dynamic_cast<const Entry*>(description.get());
    if (entry == nullptr || entry->TrackType() != type || !entry->Valid())
        return kErrInvalidDescription;
    try {
        auto t = std::make_unique<Track>();
        t->id = static_cast<uint32_t>(mTracks.size() + 1);
        t->type = type;
        t->timescale = timescale;
        t->width = width;
        t->height = height;
        t->description = description;
        t->entry = entry;
        // Other track types keep 0, and AddSample looks at the value only for sound.
        if (const auto* sound = dynamic_cast<const SoundDescription*>(entry))
            t->bytesPerFrame = sound->BytesPerFrame();
        mTracks.push_back(std::move(t));
    } catch (const std::bad_alloc&) {
        // Nothing has been written yet, so this isn't recorded as a failure and the movie can go
        // on.
        return kErrOutOfMemory;
    }
    *outTrack = mTracks.back()->id;
    return kNoErr;
}

// Leaves t alone on failure. It doesn't look at mFailure; callers that write samples check that
// themselves.
int32_t Writer::Find(uint64_t handle, Track*& t) {
    if (mState != State::Open) return kErrWrongState;
    if (handle == 0 || handle > mTracks.size()) return kErrInvalidTrack;
    t = mTracks[handle - 1].get();
    return kNoErr;
}

// Appends the bytes first and describes them in the table second, so a failed write leaves no
// entry for missing bytes. Everything that can be refused is checked before the append.
int32_t Writer::WriteSamples(Track& t, const void* bytes, uint32_t sampleSize, uint32_t count,
                             uint32_t duration, uint32_t value, uint8_t flag) {
    if (uint64_t(t.table.Count()) + count > UINT32_MAX) return kErrTooLarge;
    int64_t composition = 0;
    // With a flag, value is the sample's place in display order, and the offset is its distance
    // from the decoding place. At duration 10, the second sample (index 1) with value 3 gets 20,
    // and the third with value 1 gets -10. Without a flag, value is ignored.
    if (flag != 0) {
        composition = (int64_t(value) - int64_t(t.table.Count())) * int64_t(duration);
        if (composition < INT32_MIN || composition > INT32_MAX) return kErrTooLarge;
    }
    // The flag byte is what goes into 'sdtp', where these two bits set to 2 mean that the sample
    // depends on no other. So 0x24 is a sync sample and 0x18 is not.
    const bool sync = flag == 0 || (flag & 0x30) == 0x20;
    // Must be read before the append, which moves the end.
    const uint64_t offset = mDisk.End();
    const uint64_t size = uint64_t(sampleSize) * count;
    if (const int32_t e = mDisk.Append(bytes, size, true); e != 0) return Fail(e);
    try {
        t.table.Add(offset, sampleSize, count, duration, sync, flag,
                    static_cast<int32_t>(composition), t.chunkOpen && t.lastEnd == offset);
    } catch (const std::bad_alloc&) {
        // The bytes are already in the file and the tables may be partly extended, so the movie
        // can't continue.
        return Fail(kErrOutOfMemory);
    }
    t.lastEnd = offset + size;
    t.chunkOpen = true;
    return kNoErr;
}

int32_t Writer::AddSample(uint64_t track, const void* bytes, uint64_t size, uint32_t count,
                          int64_t duration, int64_t reserved, uint32_t value, uint8_t flag) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* t = nullptr;
    if (const int32_t e = Find(track, t); e != 0) return e;
    if (mFailure != 0) return mFailure;
    // The count is tested for 0 before it divides the size. The bytes hold count samples of equal
    // size, so a remainder is an error.
    if (bytes == nullptr || size == 0 || count == 0 || duration < 0 || reserved != 0 ||
        size % count != 0)
        return kErrInvalidArgument;
    if (duration > UINT32_MAX || size / count > UINT32_MAX) return kErrTooLarge;
    // For sound one sample is one frame: 4096 bytes with a count of 1024 pass only if a frame
    // takes 4 bytes.
    if (t->type == kTrackSound && size / count != t->bytesPerFrame) return kErrInvalidArgument;
    return WriteSamples(*t, bytes, static_cast<uint32_t>(size / count), count,
                        static_cast<uint32_t>(duration), value, flag);
}

// Extends the sample in place if it still ends the file, and otherwise moves it to the end first,
// because a sample's bytes must be contiguous. Suppose the last sample takes bytes 500 to 600, the
// file ends at 900 and 20 bytes are added: the 100 old bytes are copied to 900, the new ones
// follow, and lastEnd becomes 1020.
int32_t Writer::AppendToLastSample(uint64_t track, const void* bytes, uint64_t size) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* t = nullptr;
    if (const int32_t e = Find(track, t); e != 0) return e;
    if (mFailure != 0) return mFailure;
    // Sound is refused because its samples have the fixed size of one frame.
    if (bytes == nullptr || size == 0 || t->type == kTrackSound || t->table.Count() == 0)
        return kErrInvalidArgument;
    const uint32_t last = t->table.SizeOf(t->table.Count() - 1);
    // The grown size must still fit the table's 32 bits.
    if (size > UINT32_MAX - last) return kErrTooLarge;
    if (t->lastEnd == mDisk.End()) {
        if (const int32_t e = mDisk.Append(bytes, size, true); e != 0) return Fail(e);
        t->table.GrowLast(static_cast<uint32_t>(size));
        t->lastEnd += size;
        return kNoErr;
    }
    // Other bytes followed the sample: write it again, whole, at the end.
    try {
        // Done before anything is written, so running out of memory here leaves the movie usable.
        mScratch.resize(last);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    // The old bytes may still sit in a buffer, and ReadAt sees only what has reached the file.
    if (const int32_t e = mDisk.Drain(); e != 0) return Fail(e);
    if (const int32_t e = mDisk.ReadAt(t->lastEnd - last, mScratch.data(), last); e != 0)
        return Fail(e);
    const uint64_t offset = mDisk.End();
    if (const int32_t e = mDisk.Append(mScratch.data(), last, true); e != 0) return Fail(e);
    if (const int32_t e = mDisk.Append(bytes, size, true); e != 0) return Fail(e);
    try {
        // Moves only the chunk entry; the size is still the old one until GrowLast adds the new
        // bytes. The old copy stays in 'mdat' with no table pointing to it.
        t->table.MoveLast(offset);
    } catch (const std::bad_alloc&) {
        return Fail(kErrOutOfMemory);
    }
    t->table.GrowLast(static_cast<uint32_t>(size));
    t->lastEnd = offset + last + size;
    t->chunkOpen = true;
    return kNoErr;
}

int32_t Writer::FlushTrack(uint64_t track) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* t = nullptr;
    if (const int32_t e = Find(track, t); e != 0) return e;
    // Only ends the chunk, so the track's next sample starts a new one even if it follows
    // directly. No buffered bytes are pushed to disk.
    t->chunkOpen = false;
    return mFailure;
}

int32_t Writer::AddTextSample(uint64_t track, const char16_t* text, int64_t duration) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* t = nullptr;
    if (const int32_t e = Find(track, t); e != 0) return e;
    if (mFailure != 0) return mFailure;
    if (t->type != kTrackText || text == nullptr || duration < 0) return kErrInvalidArgument;
    if (duration > UINT32_MAX) return kErrTooLarge;
    std::string utf8;
    try {
        utf8 = ToUtf8(text);
        // The limit applies to the UTF-8 bytes, not the UTF-16 units, because the length field in
        // front has 16 bits.
        if (utf8.size() > 0xFFFF) return kErrTooLarge;
        BoxBuilder s;
        // Two bytes of length and the 12-byte 'encd' box come on top of the text: a five-letter
        // title makes a sample of 19 bytes.
        s.Reserve(utf8.size() + 14);
        s.U16(static_cast<uint16_t>(utf8.size()));
        s.Bytes(utf8.data(), utf8.size());
        const size_t encd = s.Open(FourCC("encd"));
        s.U32(kTextEncodingUtf8);
        s.Close(encd);
        mScratch.assign(s.Data().begin(), s.Data().end());
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    // A flag of 0 makes each text sample a sync sample with no composition offset.
    return WriteSamples(*t, mScratch.data(), static_cast<uint32_t>(mScratch.size()), 1,
                        static_cast<uint32_t>(duration), 0, 0);
}

int32_t Writer::SetTrackUserData(uint64_t track, uint32_t code, const void* bytes, uint32_t size) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* t = nullptr;
    if (const int32_t e = Find(track, t); e != 0) return e;
    if (const int32_t e = CheckBytes(bytes, size); e != 0) return e;
    try {
        const auto* p = static_cast<const uint8_t*>(bytes);
        // Copies the bytes and keeps them until Finish writes them. A code used before isn't
        // replaced: both items are written, in the order of the calls.
        t->userData.push_back({code, std::vector<uint8_t>(p, p + size)});
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kNoErr;
}

int32_t Writer::AddMovieUserData(uint32_t code, const void* bytes, uint32_t size) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    if (mState != State::Open) return kErrWrongState;
    // A null pointer passes only with size 0, and then makes an item without content.
    if (const int32_t e = CheckBytes(bytes, size); e != 0) return e;
    try {
        const auto* p = static_cast<const uint8_t*>(bytes);
        mUserData.push_back({code, std::vector<uint8_t>(p, p + size)});
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kNoErr;
}

// The reference is stored in the track from and names the id of to. The types of the two tracks
// aren't compared.
int32_t Writer::AddTrackReference(uint64_t from, uint64_t to, int32_t kind) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* f = nullptr;
    Track* t = nullptr;
    if (const int32_t e = Find(from, f); e != 0) return e;
    if (const int32_t e = Find(to, t); e != 0) return e;
    if (f == t || (kind != kReferenceTimecode && kind != kReferenceChapter))
        return kErrInvalidArgument;
    auto& refs = kind == kReferenceTimecode ? f->timecodeRefs : f->chapterRefs;
    // Repeating a reference succeeds and adds nothing.
    if (std::find(refs.begin(), refs.end(), t->id) != refs.end()) return kNoErr;
    try {
        refs.push_back(t->id);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kNoErr;
}

int32_t Writer::SetTrackStartOffset(uint64_t track, int64_t offset) {
    if (const int32_t e = InjectedFault(); e != 0) return e;
    Track* t = nullptr;
    if (const int32_t e = Find(track, t); e != 0) return e;
    if (offset < 0) return kErrInvalidArgument;
    // Counted in the track's own timescale. A later call replaces the value, and WriteTrack turns
    // it into an empty edit.
    t->startOffset = static_cast<uint64_t>(offset);
    return kNoErr;
}

uint64_t Writer::TrackDuration(const Track& t) const {
    // Each part is rounded by itself, just as WriteTrack does for the edits, so the track's
    // duration equals their sum. At 30000 to 600, a start of 15000 and media of 1001 give 300 + 21
    // = 321. Rounding the media up keeps the end of the last sample.
    return Rescale(t.startOffset, t.timescale, mTimescale, true) +
           Rescale(t.table.MediaDuration(), t.timescale, mTimescale, false);
}

uint64_t Writer::MovieDuration() const {
    uint64_t d = 0;
    for (const auto& t : mTracks) d = std::max(d, TrackDuration(*t));
    return d;
}

// In the movie timescale. After Finish the tracks are gone, so the answer is 0 again.
int64_t Writer::GetDuration() {
    if (mState == State::Closed) return 0;
    return static_cast<int64_t>(std::min<uint64_t>(MovieDuration(), INT64_MAX));
}

// Ends the movie whatever happens: the file gets closed and the tracks dropped even after a
// failure, and a second call answers kErrWrongState. The first error met is the one reported.
int32_t Writer::Finish() {
    if (mState != State::Open) return kErrWrongState;
    // The result is dropped on purpose of the flow below: Fail has put it in mFailure, so the file
    // still gets closed. This works only while the state is Open, hence before the next line.
    InjectedFault();
    mState = State::Finished;
    int32_t e = mFailure;
    if (e == 0) e = mDisk.Drain();
    if (e == 0) {
        try {
            // Reached only if all samples were written, so a failed movie gets no 'moov'.
            e = WriteMovie();
        } catch (const std::bad_alloc&) {
            e = kErrOutOfMemory;
        }
    }
    const int32_t closed = mDisk.Close();
    if (e == 0) e = closed;
    mTracks.clear();
    mUserData.clear();
    return e;
}

void WriteTimes(BoxBuilder& b, bool v1, uint64_t created) {
    if (v1) {
        b.U64(created);
        b.U64(created);
    } else {
        b.U32(static_cast<uint32_t>(created));
        b.U32(static_cast<uint32_t>(created));
    }
}

// The narrow form cuts off the upper bits, so callers must choose v1 from every value that goes
// into the same box.
void WriteDuration(BoxBuilder& b, bool v1, uint64_t d) {
    if (v1)
        b.U64(d);
    else
        b.U32(static_cast<uint32_t>(d));
}

void WriteUserData(BoxBuilder& b, const std::vector<UserItem>& items) {
    if (items.empty()) return;
    const size_t udta = b.Open(FourCC("udta"));
    for (const UserItem& i : items) b.Leaf(i.code, i.bytes.data(), i.bytes.size());
    b.Close(udta);
}

void WriteReferences(BoxBuilder& b, uint32_t type, const std::vector<uint32_t>& ids) {
    if (ids.empty()) return;
    const size_t box = b.Open(type);
    for (uint32_t id : ids) b.U32(id);
    b.Close(box);
}

// A 'gmin' box: graphics mode and balance of a base media header.
void WriteBaseMediaInfo(BoxBuilder& b) {
    const size_t gmin = b.OpenFull(FourCC("gmin"), 0, 0);
    b.U16(0x40);  // dither copy
    for (int i = 0; i < 3; ++i) b.U16(0x8000);
    b.I16(0);  // balance
    b.U16(0);
    b.Close(gmin);
}

// Video and sound have headers of their own; the other types share 'gmhd', with an extra box for
// timecode and text. Closed captions get just the 'gmin' part.
void WriteMediaHeader(BoxBuilder& b, int32_t type) {
    if (type == kTrackVideo) {
        const size_t vmhd = b.OpenFull(FourCC("vmhd"), 0, 1);
        b.U16(0x40);
        for (int i = 0; i < 3; ++i) b.U16(0x8000);
        b.Close(vmhd);
        return;
    }
    if (type == kTrackSound) {
        const size_t smhd = b.OpenFull(FourCC("smhd"), 0, 0);
        b.I16(0);
        b.U16(0);
        b.Close(smhd);
        return;
    }
    const size_t gmhd = b.Open(FourCC("gmhd"));
    WriteBaseMediaInfo(b);
    if (type == kTrackTimecode) {
        const size_t tmcd = b.Open(FourCC("tmcd"));
        const size_t tcmi = b.OpenFull(FourCC("tcmi"), 0, 0);
        b.U16(0);   // font
        b.U16(0);   // face
        b.U16(12);  // size
        b.U16(0);
        b.Zeros(6);  // text colour: black
        for (int i = 0; i < 3; ++i) b.U16(0xFFFF);  // background: white
        b.Pascal("");
        b.Close(tcmi);
        b.Close(tmcd);
    } else if (type == kTrackText) {
        const size_t text = b.Open(FourCC("text"));
        b.UnityMatrix();
        b.Close(text);
    }
    b.Close(gmhd);
}

void Writer::WriteTrack(BoxBuilder& b, const Track& t) const {
    const uint64_t duration = TrackDuration(t);
    const uint64_t media = t.table.MediaDuration();
    const size_t trak = b.Open(FourCC("trak"));

    // One value beyond 32 bits switches the whole box to version 1, which widens the times and the
    // duration together.
    const bool tkhdV1 = duration > UINT32_MAX || mCreated > UINT32_MAX;
    // Text tracks (chapters) are not shown: in the movie, but not enabled.
    const size_t tkhd = b.OpenFull(FourCC("tkhd"), tkhdV1, t.type == kTrackText ? 0x2 : 0x3);
    WriteTimes(b, tkhdV1, mCreated);
    b.U32(t.id);
    b.U32(0);
    WriteDuration(b, tkhdV1, duration);
    b.Zeros(8);
    b.U16(0);  // layer
    b.U16(0);  // alternate group
    // Full volume in 8.8 fixed point for sound, and 0 for all other tracks.
    b.U16(t.type == kTrackSound ? 0x0100 : 0);
    b.U16(0);
    b.UnityMatrix();
    // 16.16 fixed point: a width of 1920 is written as 0x07800000.
    b.U32(t.width << 16);
    b.U32(t.height << 16);
    b.Close(tkhd);

    const uint64_t empty = Rescale(t.startOffset, t.timescale, mTimescale, true);
    const uint64_t shown = Rescale(media, t.timescale, mTimescale, false);
    if (empty > 0 || shown > 0) {
        // Pictures shown before earlier-decoded ones (B-pictures): the media's presentation
        // begins at the first sample's composition offset; the track still begins at 0.
        const uint64_t mediaTime = t.table.PresentationDelay() > 0 ? uint64_t(t.table.FirstCompositionOffset()) : 0;
        // The media time is tested with >= because UINT32_MAX itself marks an empty edit in the
        // 32-bit form.
        const bool v1 = empty > UINT32_MAX || shown > UINT32_MAX || mediaTime >= UINT32_MAX;
        const size_t edts = b.Open(FourCC("edts"));
        const size_t elst = b.OpenFull(FourCC("elst"), v1, 0);
        // Has to match the entries written below, under the same two conditions.
        b.U32((empty > 0 ? 1 : 0) + (shown > 0 ? 1 : 0));
        if (empty > 0) {
            WriteDuration(b, v1, empty);
            WriteDuration(b, v1, v1 ? UINT64_MAX : UINT32_MAX);  // media time -1: empty
            b.U32(0x00010000);
        }
        if (shown > 0) {
            WriteDuration(b, v1, shown);
            // The length above is in the movie timescale, but this start is in the track's own. If
            // the first sample has offset 0 and the least offset is -10, the edit starts at 10.
            WriteDuration(b, v1, mediaTime);
            b.U32(0x00010000);
        }
        b.Close(elst);
        b.Close(edts);
    }

    if (!t.timecodeRefs.empty() || !t.chapterRefs.empty()) {
        const size_t tref = b.Open(FourCC("tref"));
        WriteReferences(b, FourCC("tmcd"), t.timecodeRefs);
        WriteReferences(b, FourCC("chap"), t.chapterRefs);
        b.Close(tref);
    }

    const size_t mdia = b.Open(FourCC("mdia"));
    // Decided separately from the track header: this duration is in the track's timescale and may
    // need 64 bits when the other doesn't.
    const bool mdhdV1 = media > UINT32_MAX || mCreated > UINT32_MAX;
    const size_t mdhd = b.OpenFull(FourCC("mdhd"), mdhdV1, 0);
    WriteTimes(b, mdhdV1, mCreated);
    b.U32(t.timescale);
    WriteDuration(b, mdhdV1, media);
    // The letters "und" in five bits each, counted from a = 1: 21, 14 and 4 pack to 0x55C4.
    b.U16(0x55C4);  // language: undetermined
    b.U16(0);
    b.Close(mdhd);

    size_t hdlr = b.OpenFull(FourCC("hdlr"), 0, 0);
    b.U32(FourCC("mhlr"));
    b.U32(HandlerType(t.type));
    b.Zeros(12);
    b.Pascal(HandlerName(t.type));
    b.Close(hdlr);

    const size_t minf = b.Open(FourCC("minf"));
    WriteMediaHeader(b, t.type);
    // The second handler box describes how the data is reached; the first one named the kind of
    // media.
    hdlr = b.OpenFull(FourCC("hdlr"), 0, 0);
    b.U32(FourCC("dhlr"));
    b.U32(FourCC("alis"));
    b.Zeros(12);
    b.Pascal("Alias Data Handler");
    b.Close(hdlr);
    const size_t dinf = b.Open(FourCC("dinf"));
    const size_t dref = b.OpenFull(FourCC("dref"), 0, 0);
    b.U32(1);
    b.Close(b.OpenFull(FourCC("alis"), 0, 1));  // the media data is in this file
    b.Close(dref);
    b.Close(dinf);

    const size_t stbl = b.Open(FourCC("stbl"));
    const size_t stsd = b.OpenFull(FourCC("stsd"), 0, 0);
    // A single description, which is why every 'stsc' entry of the table refers to number 1.
    b.U32(1);
    t.entry->Write(b, t.width, t.height);
    b.Close(stsd);
    t.table.Write(b);
    b.Close(stbl);
    b.Close(minf);
    b.Close(mdia);

    WriteUserData(b, t.userData);
    b.Close(trak);
}

int32_t Writer::WriteMovie() {
    // Taken before the 'moov' is appended, because that moves the end and 'mdat' must stop where
    // the samples do.
    const uint64_t mediaEnd = mDisk.End();
    BoxBuilder b;
    const size_t moov = b.Open(FourCC("moov"));
    const uint64_t duration = MovieDuration();
    const bool v1 = duration > UINT32_MAX || mCreated > UINT32_MAX;
    const size_t mvhd = b.OpenFull(FourCC("mvhd"), v1, 0);
    WriteTimes(b, v1, mCreated);
    b.U32(mTimescale);
    WriteDuration(b, v1, duration);
    b.U32(0x00010000);  // rate 1.0
    b.U16(0x0100);      // volume 1.0
    b.Zeros(10);
    b.UnityMatrix();
    b.Zeros(24);  // preview, poster, selection and current times
    // The next free track id, as ids run from 1 without gaps.
    b.U32(static_cast<uint32_t>(mTracks.size() + 1));
    b.Close(mvhd);
    for (const auto& t : mTracks) WriteTrack(b, *t);
    WriteUserData(b, mUserData);
    b.Close(moov);
    if (b.Overflow()) return kErrTooLarge;

    if (const int32_t e = mDisk.Append(b.Data().data(), b.Size(), false); e != 0) return e;
    // The file's first bytes and the 'moov' must be on file before the header is overwritten; a
    // buffer written later could put the old header back.
    if (const int32_t e = mDisk.Drain(); e != 0) return e;

    BoxBuilder mdat;
    const uint64_t payload = mediaEnd - kMediaStart;
    // With samples ending at 1036 the payload is 1000, and a size of 1008 at offset 28 ends
    // exactly there.
    if (payload + 8 <= UINT32_MAX) {
        mdat.U32(static_cast<uint32_t>(payload + 8));
        mdat.U32(FourCC("mdat"));
        return mDisk.WriteAt(kMdatAt, mdat.Data().data(), mdat.Size());
    }
    // The 16-byte header starts at 20 instead of 28 and so still ends at 36. No sample moves, and
    // the chunk offsets already written stay right.
    mdat.U32(1);  // a 64-bit size follows, in the place of 'wide'
    mdat.U32(FourCC("mdat"));
    mdat.U64(payload + 16);
    return mDisk.WriteAt(kWideAt, mdat.Data().data(), mdat.Size());
}

}  // namespace
}  // namespace detail

// Answers null when memory runs out. The new writer is Closed, and adding tracks or samples fails
// until Open succeeds.
std::shared_ptr<QTWriter> CreateQTWriter() {
    try {
        return std::make_shared<detail::Writer>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace QT
