// The dialog as the host prints it: the group tree with each parameter's state and list.
#include "DialogPrint.h"
#include "DialogTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Hands the callable a stream that writes into memory and returns all it wrote, so a printer made
// for a FILE* can be compared as a string. The length comes from the stream, so a zero byte would
// not cut the text.
template <class Print>
std::string Printed(Print print) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    print(out);
    // The close must come before the read: open_memstream guarantees buffer and size only after a
    // flush or close. The buffer then belongs to the caller, which copies and frees it.
    std::fclose(out);
    std::string text(buffer, size);
    std::free(buffer);
    return text;
}

TEST(DialogPrint, TheTreeShowsGroupsParametersStatesAndLists) {
    dialogtest::Dialog d;
    d.AddStandardParams();
    ASSERT_EQ(d.DefaultParams(), 0);
    const std::string text = Printed([&](std::FILE* out) { hostsim::PrintDialog(d.Params(), out); });
    if (std::getenv("WRENFIELD_SHOW_DIALOG")) std::fputs(text.c_str(), stdout);
    // A codec appears as number and text: 'rle ' is 0x726C6520, which is 1919706400. The newline
    // pins the end of each line, so an unexpected "disabled" or "hidden" after it fails.
    const char* lines[] = {
        "[Video] CRVNVideoTabGroup\n",
        "  [Advanced Settings] CRVNAdvancedVideoGroup\n",
        "    Key frame every (frames): (CRVNKeyframeEvery) int = 1 disabled\n",
        "    Video Codec (CRVNVideoCodec) int = 1919706400 'rle '\n",
        "        1919706400 'rle ': Animation\n",
        "    Frame Rate (CRVNVideoFPS) time = 8475667200\n",
        "        10160640000: 25\n",
        "    Pixel Aspect Ratio (CRVNVideoAspect) int = 1:1\n",
        "        10:11: D1/DV NTSC (0.9091)\n",
        "[Alternates] CRVNAlternatesTabGroup hidden\n",
        "    Limit data rate to (kbps): (CRVNVideoBitrate) float = 1000 disabled\n",
        "  [Channel Layout] CRVNChannelLayoutGroup hidden\n",
    };
    for (const char* line : lines) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    // Children come under their group, groups in the order they were added.
    EXPECT_LT(text.find("[Video] CRVNVideoTabGroup"), text.find("[Audio] CRVNAudioTabGroup"));
    EXPECT_LT(text.find("[Audio] CRVNAudioTabGroup"), text.find("CRVNAudioTrackLayoutGroup"));
}

TEST(DialogPrint, TheCodecListShowsCodesAndNames) {
    dialogtest::Dialog d;
    // With no parameters stored yet, the printer returns false and writes nothing.
    EXPECT_EQ(Printed([&](std::FILE* out) { EXPECT_FALSE(hostsim::PrintCodecList(d.Params(), out)); }), "");
    d.AddStandardParams();
    ASSERT_EQ(d.DefaultParams(), 0);
    const std::string text = Printed([&](std::FILE* out) { EXPECT_TRUE(hostsim::PrintCodecList(d.Params(), out)); });
    EXPECT_NE(text.find("rle   Animation\n"), std::string::npos) << text;
    EXPECT_NE(text.find("apch  "), std::string::npos) << text;
    // One newline per list entry, so a dropped or doubled codec changes the count.
    EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), d.Get("CRVNVideoCodec").list.size());
}

}  // namespace
