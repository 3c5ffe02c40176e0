// The command's check of a DV format against what the export dialog holds once the codec is
// chosen: the plug-in's own sizes, rates and field orders, named in one line when not asked for.
#include "CommandDialog.h"
#include "CommandSettings.h"

#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct DVCase {
    const char* codec;
    const char* size;
    const char* rate;
    const char* fieldOrder;
    const char* problem;  // "" when the dialog holds what was asked
};

// The dialog's answer after the user's codec and video format, as wrenexport gives them.
std::string DVProblemAfterSettings(const DVCase& c) {
    hostsim::Host host;
    hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
    zpExporterInfoRecord info{};
    EXPECT_EQ(plugin.Call(host, 0, &info), kZpResultSuccess);
    zpInstanceSelectorRecord instance{};
    instance.exporterID = host.ExporterID();
    plugin.Call(host, 2, &instance);
    wrenexport::Options o;
    o.codec = c.codec;
    o.size = c.size;
    o.rate = c.rate;
    o.fieldOrder = c.fieldOrder;
    o.listParams = true;  // no output to check
    const wrenexport::Settings s = wrenexport::ReadSettings(o);
    std::string problem;
    {
        wrenexport::Dialog dialog(plugin, host, instance);
        dialog.DefaultParams();
        dialog.PostProcess(false);
        const std::vector<std::string> published = host.Params().Order();
        const uint32_t code = wrenexport::ResolveCodec(o.codec, host.Params().Find("CRVNVideoCodec"));
        // The command refuses a format as soon as the codec and the video format are in, with
        // the codec it was given.
        try {
            wrenexport::ChangeSettings(host, dialog, o, s, code, published);
            problem = wrenexport::DVFormatProblem(host.Params(), s);
        } catch (const wrenexport::UsageError& e) {
            const std::string codecOption = "--codec " + FourCCText(code) + ": ";
            EXPECT_EQ(e.text.rfind(codecOption, 0), 0u) << e.text;
            problem = e.text.substr(std::min(codecOption.size(), e.text.size()));
        }
    }
    plugin.Call(host, 8, &instance);
    plugin.Call(host, 1);
    return problem;
}

TEST(DVFormatProblem, NamesTheFormatTheDialogHoldsTheDVCodecTo) {
    const DVCase cases[] = {
        // The size, one of the rates, the field order or progressive frames.
        {"dvc ", "720x480", "29.97", "progressive", ""},
        {"dvc ", "720x480", "29.97", "lower", ""},
        {"dvc ", "1920x1080", "25", "progressive", "DV25 NTSC (dvc ) takes 720x480 at 29.97 fps, lower field first"},
        {"dvc ", "720x480", "29.97", "upper", "DV25 NTSC (dvc ) takes 720x480 at 29.97 fps, lower field first"},
        {"dvc ", "720x486", "29.97", "progressive", "DV25 NTSC (dvc ) takes 720x480 at 29.97 fps, lower field first"},
        {"dvcp", "720x576", "25", "lower", ""},
        {"dvcp", "720x480", "29.97", "progressive", "DV25 PAL (dvcp) takes 720x576 at 25 fps, lower field first"},
        {"dv5n", "1920x1080", "25", "progressive", "DV50 NTSC (dv5n) takes 720x480 at 29.97 fps, lower field first"},
        {"dv5p", "720x576", "25", "progressive", ""},
        {"pr24", "720x480", "23.976", "progressive", ""},
        {"pr24", "3x3", "23.976", "progressive", "DV25 NTSC 24p (pr24) takes 720x480 at 23.976 fps, progressive"},
        {"pr24", "720x480", "23.976", "lower", "DV25 NTSC 24p (pr24) takes 720x480 at 23.976 fps, progressive"},
        {"dvh6", "1280x1080", "29.97", "upper", ""},
        {"dvh6", "1280x1080", "29.97", "lower",
         "DVCPRO HD 1080i60 (dvh6) takes 1280x1080 at 29.97 fps, upper field first"},
        {"dvh3", "1280x1080", "23.976", "progressive", ""},
        {"dvh3", "1280x1080", "25", "progressive",
         "DVCPRO HD 1080p30 (dvh3) takes 1280x1080 at 29.97 or 23.976 fps, progressive"},
        {"dvh5", "1440x1080", "25", "upper", ""},
        {"dvh2", "1440x1080", "29.97", "progressive", "DVCPRO HD 1080p25 (dvh2) takes 1440x1080 at 25 fps, progressive"},
        {"dvhp", "960x720", "59.94", "progressive", ""},
        {"dvhp", "1280x720", "25", "progressive",
         "DVCPRO HD 720p60 (dvhp) takes 960x720 at 59.94 or 29.97 or 23.976 fps, progressive"},
        {"dvhq", "960x720", "50", "progressive", ""},
        {"dvhq", "1920x1080", "25", "progressive", "DVCPRO HD 720p50 (dvhq) takes 960x720 at 50 or 25 fps, progressive"},
        // Codecs of no fixed format, DNx's compressions included, are not DV's to judge.
        {"apch", "64x36", "12", "upper", ""},
        {"AVdn", "1000x500", "25", "progressive", ""},
    };
    for (const DVCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.codec << "' " << c.size << " at " << c.rate << ", " << c.fieldOrder);
        EXPECT_EQ(DVProblemAfterSettings(c), c.problem);
    }
}

}  // namespace
