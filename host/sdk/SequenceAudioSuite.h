// The host's "Tavrel Sequence Audio Suite" suite, version 3.
#pragma once

#include "sdk/ZpTypes.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kSequenceAudioSuiteName[] = "Tavrel Sequence Audio Suite";
inline constexpr int32_t kSequenceAudioSuiteVersion = 3;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpSequenceAudioSuite {
    void* unused0;
    // Slot 1: releases an audio renderer.
    zpResult (*ReleaseAudioRenderer)(uint32_t exporterID, uint32_t audioRendererID);
    // Slot 2: renders the next `sampleFrames` sample frames of every channel of the renderer,
    // planar 32-bit float, into channelBuffers[0 .. channels - 1] (each holding at least
    // `sampleFrames` floats). With `clipAudio` non-zero the samples are clipped to -1..1.
    zpResult (*GetAudio)(uint32_t audioRendererID, uint32_t sampleFrames, float* const* channelBuffers,
                         int32_t clipAudio);
    void* unused3;
    void* unused4;
    // Slot 5: makes the audio renderer of an export: from `startTime` ticks, `channelCount`
    // channels labelled by `channelLabels`, in `sampleFormat` at `sampleRate`.
    zpResult (*MakeAudioRenderer)(uint32_t exporterID, int64_t startTime, int32_t channelCount,
                                  const int32_t* channelLabels, int32_t sampleFormat, float sampleRate,
                                  int32_t sampleType, uint32_t* audioRendererID);
};
