// The host's "Zephrin Export Audio Param Suite" suite, version 1.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportAudioParamSuiteName[] = "Zephrin Export Audio Param Suite";
inline constexpr int32_t kExportAudioParamSuiteVersion = 1;

// The host's channel types: what a source or a channel-count choice holds.
enum ZpAudioChannelType : int32_t {
    kZpAudioChannelType_Mono = 1,
    kZpAudioChannelType_Stereo = 2,
    kZpAudioChannelType_51 = 3,       // in the host's 5.1 order (GV::kAudioChannelLayout_51)
    kZpAudioChannelType_Other = 4,    // any other number of channels
};

// The host's label of one channel of an output audio track (32-bit).
enum ZpAudioChannelLabel : int32_t {
    kZpAudioChannelLabel_Discrete = 0,  // a channel without a speaker position
    kZpAudioChannelLabel_FrontLeft = 100,
    kZpAudioChannelLabel_FrontRight = 101,
    kZpAudioChannelLabel_FrontCenter = 102,
    kZpAudioChannelLabel_LowFrequency = 103,
    kZpAudioChannelLabel_BackLeft = 104,
    kZpAudioChannelLabel_BackRight = 105,
    kZpAudioChannelLabel_FrontLeftOfCenter = 106,
    kZpAudioChannelLabel_FrontRightOfCenter = 107,
    kZpAudioChannelLabel_BackCenter = 108,
    kZpAudioChannelLabel_SideLeft = 109,
    kZpAudioChannelLabel_SideRight = 110,
    kZpAudioChannelLabel_LeftTotal = 111,
    kZpAudioChannelLabel_RightTotal = 112,
};

// The most channels a track layout holds.
inline constexpr int32_t kZpMaxAudioTrackChannels = 32;

// Slot N is member N; slots are added as the plug-in's callers need them. A negative result
// is a failure.
struct zpExportAudioParamSuite {
    // Slot 0: the number of output audio tracks.
    zpResult (*GetNumAudioTracks)(uint32_t exporterID, int32_t* trackCount);
    void* unused1;
    void* unused2;
    // Slots 3 and 5: the host's channel limit; what the host does with it is its own.
    zpResult (*SetChannelLimit)(uint32_t exporterID, int32_t channelLimit);
    // Slot 4: the number of output tracks to keep.
    zpResult (*KeepAudioTracks)(uint32_t exporterID, int32_t trackCount);
    zpResult (*ApplyChannelLimit)(uint32_t exporterID, int32_t channelLimit);
    // Slot 6: the layout of output track `trackIndex`. `channelCount` comes in as the room in
    // `labels` and goes out as the track's number of channels; a track with more channels
    // than the room is not read.
    zpResult (*GetAudioTrackLayout)(uint32_t exporterID, int32_t trackIndex, int32_t* channelCount,
                                    int32_t* labels);
    // Slot 7: writes the layout of output track `trackIndex`.
    zpResult (*SetAudioTrackLayout)(uint32_t exporterID, int32_t trackIndex, int32_t channelCount,
                                    const int32_t* labels);
    // Slot 8: (exporter id, 0, 0, a scratch buffer of kAudioParamScratchBytes); the host's own.
    zpResult (*PrepareAudioTracks)(uint32_t exporterID, int32_t zero1, int32_t zero2, void* scratch);
};

inline constexpr int32_t kAudioParamScratchBytes = 4096;
