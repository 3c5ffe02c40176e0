// The identifiers of the host's standard export parameters that exporters read, constrain or
// name. A misspelt constant does not compile, where a misspelt literal would read as 0.
#pragma once

// The video format.
inline constexpr char kVideoCodecParam[] = "CRVNVideoCodec";
// An inline constant is one array shared by all including files, but identifiers that come from
// the host have other addresses: compare the text with IsSameParamId, not the pointers.
inline constexpr char kVideoWidthParam[] = "CRVNVideoWidth";
inline constexpr char kVideoHeightParam[] = "CRVNVideoHeight";
// Holds a 64-bit frame duration in ticks, not a rate: 25 frames per second is stored as
// kTicksPerSecond / 25, so a larger value means a slower rate. Read and write it as int64_t.
inline constexpr char kVideoFPSParam[] = "CRVNVideoFPS";
inline constexpr char kVideoFieldTypeParam[] = "CRVNVideoFieldType";
inline constexpr char kVideoAspectParam[] = "CRVNVideoAspect";
inline constexpr char kVideoBitDepthParam[] = "CRVNVideoBitDepth";
// The text of kVideoBitDepthParam is a prefix of this one, so a prefix comparison would mix up the
// two parameters.
inline constexpr char kVideoBitDepth8BitGrayParam[] = "CRVNVideoBitDepth8BitGray";
inline constexpr char kRenderDeepColorParam[] = "CRVNRenderDeepColor";
inline constexpr char kVideoQualityParam[] = "CRVNVideoQuality";
inline constexpr char kVideoBitrateParam[] = "CRVNVideoBitrate";
inline constexpr char kKeyframeEveryParam[] = "CRVNKeyframeEvery";
inline constexpr char kReorderFramesParam[] = "CRVNReorderFrames";
inline constexpr char kVideoPayloadEncodingParam[] = "CRVNVideoPayloadEncoding";
inline constexpr char kExpandStillsParam[] = "CRVNExpandStills";
inline constexpr char kForceTCTimebaseParam[] = "CRVNForceTCTimebase";

// Alpha.
inline constexpr char kVideoAlphaTypeParam[] = "CRVNVideoAlphaType";
inline constexpr char kVideoAlphaInvertParam[] = "CRVNVideoAlphaInvert";
inline constexpr char kVideoAlphaMatteColorParam[] = "CRVNVideoAlphaMatteColor";

// Audio.
inline constexpr char kAudioCodecParam[] = "CRVNAudioCodec";
inline constexpr char kAudioRatePerSecondParam[] = "CRVNAudioRatePerSecond";
inline constexpr char kAudioSampleTypeParam[] = "CRVNAudioSampleType";
inline constexpr char kAudioNumChannelsParam[] = "CRVNAudioNumChannels";
inline constexpr char kAudioChannelConfigurationParam[] = "CRVNAudioChannelConfiguration";
// Unlike its neighbours, this text has no "Audio" after the first four letters, so identifiers
// cannot be built from a common pattern.
inline constexpr char kChannelLayoutParam[] = "CRVNChannelLayout";
inline constexpr char kAudioTrackLayoutParam[] = "CRVNAudioTrackLayout";
inline constexpr char kAudioStreamMonoDiscreteParam[] = "CRVNAudioStreamMonoDiscrete";
inline constexpr char kAudioBitrateParam[] = "CRVNAudioBitrate";

// Alternate movies.
inline constexpr char kAlternatesAlternateBoolParam[] = "CRVNAlternatesAlternateBool";
inline constexpr char kAlternatesConnectionParam[] = "CRVNAlternatesConnection";
// At 29 characters this is among the longest identifiers here, well below the 255 that
// MakeNewParamRecord keeps.
inline constexpr char kAlternatesHintedMovieTypeParam[] = "CRVNAlternatesHintedMovieType";
inline constexpr char kAlternatesLanguageParam[] = "CRVNAlternatesLanguage";
inline constexpr char kAlternatesPlatformParam[] = "CRVNAlternatesPlatform";
inline constexpr char kAlternatesQTVersionParam[] = "CRVNAlternatesQTVersion";
// "Bool" belongs to the identifier's text and has to stay for the host to find the parameter.
inline constexpr char kAlternatesStreamingBoolParam[] = "CRVNAlternatesStreamingBool";
