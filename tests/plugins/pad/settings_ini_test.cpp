// The plug-ins' settings file must stay readable and writable by the launcher's QSettings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/plugin_settings.h"
#include "support/test_paths.h"

namespace {

using tavu::IniSettings;

// Written by QSettings (Qt 6, IniFormat) with the values checked below.
const char* kWrittenByQt =
    "[General]\n"
    "TopLevel=\"x=y;z\"\n"
    "\n"
    "[CDR]\n"
    "Mirl\\Drive=\" /dev/sr0 \"\n"
    "Mirl\\Image=\"/home/me/My Games/Final, Fantasy \\\"VII\\\"/disc1.cue\"\n"
    "\n"
    "[Ctl]\n"
    "Nul=a\\x1\\x62\n"
    "\n"
    "[Empty]\n"
    "Value=\n"
    "\n"
    "[%General]\n"
    "Thing=g\n"
    "\n"
    "[Odd%20Key]\n"
    "with%20space=@@at\\\\back\\ttab\n"
    "\n"
    "[PAD]\n"
    "Xaltor\\Cross=88\n"
    "\n"
    "[Unicode]\n"
    "Name=Pok\xC3\xA9mon \xE6\x97\xA5\xE6\x9C\xAC\n";

struct Expected {
    const char* key;
    const char* value;
};
const Expected kValues[] = {
    {"TopLevel", "x=y;z"},
    {"CDR/Mirl/Drive", " /dev/sr0 "},
    {"CDR/Mirl/Image", "/home/me/My Games/Final, Fantasy \"VII\"/disc1.cue"},
    {"Ctl/Nul", "a\x01" "b"},
    {"Empty/Value", ""},
    {"General/Thing", "g"},
    {"Odd Key/with space", "@at\\back\ttab"},
    {"PAD/Xaltor/Cross", "88"},
    {"Unicode/Name", "Pok\xC3\xA9mon \xE6\x97\xA5\xE6\x9C\xAC"},
};

TEST(PluginSettings, ReadsWhatQSettingsWrites) {
    IniSettings s;
    s.parse(kWrittenByQt);
    EXPECT_EQ(s.entries().size(), std::size(kValues));
    for (const auto& e : kValues) EXPECT_EQ(s.value(e.key, "<missing>"), e.value) << e.key;
}

TEST(PluginSettings, WritesWhatQSettingsWrites) {
    IniSettings s;
    for (const auto& e : kValues) s.setValue(e.key, e.value);
    std::string text = s.serialize();
    // Same lines as QSettings, apart from its sorting of sections and its shorter \x1.
    for (const char* line : {"[General]\nTopLevel=\"x=y;z\"\n", "Mirl\\Drive=\" /dev/sr0 \"\n",
                             "Mirl\\Image=\"/home/me/My Games/Final, Fantasy \\\"VII\\\"/disc1.cue\"\n",
                             "Nul=a\\x01\\x62\n", "[%General]\nThing=g\n", "[Odd%20Key]\nwith%20space=@@at\\\\back\\ttab\n",
                             "[PAD]\nXaltor\\Cross=88\n", "[Empty]\nValue=\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin\n" << text;
    IniSettings back;
    back.parse(text);
    for (const auto& e : kValues) EXPECT_EQ(back.value(e.key, "<missing>"), e.value) << e.key;
}

TEST(PluginSettings, TypedValuesOfTheLauncherSurviveARewrite) {
    // Binary values as QSettings writes them (the GPU plug-ins' key tables).
    const char* text = "[GPU]\nDazoD3D\\GPUKeys=@ByteArray(.-\\0\\xff#\\\")\nDazoD3D\\ResX=400\n";
    IniSettings s;
    s.parse(text);
    s.setInt("GPU/DazoD3D/ResX", 640);
    s.setInt("PAD/Xaltor/Cross", 88);
    std::string out = s.serialize();
    EXPECT_NE(out.find("DazoD3D\\GPUKeys=@ByteArray(.-\\0\\xff#\\\")\n"), std::string::npos) << out;
    EXPECT_NE(out.find("DazoD3D\\ResX=640\n"), std::string::npos) << out;
    // A text of ours that starts with '@' stays a text.
    s.setValue("GPU/DazoD3D/GPUKeys", "@home");
    EXPECT_NE(s.serialize().find("GPUKeys=@@home\n"), std::string::npos);
}

TEST(PluginSettings, KeysIgnoreCaseAndKeepTheirFirstSpelling) {
    IniSettings s;
    s.parse("[PAD]\nXaltor\\Cross=88\n");
    EXPECT_TRUE(s.contains("pad/xaltor/cross"));
    EXPECT_TRUE(s.containsGroup("PAD/XALTOR"));
    EXPECT_FALSE(s.containsGroup("PAD/Xalt"));
    s.setInt("pad/xaltor/CROSS", 67);
    ASSERT_EQ(s.entries().size(), 1u);
    EXPECT_EQ(s.entries()[0].key, "PAD/Xaltor/Cross");
    EXPECT_EQ(s.intValue("PAD/Xaltor/Cross", 0), 67);
}

TEST(PluginSettings, IntegersFallBackOnText) {
    IniSettings s;
    s.parse("[A]\nd=42\nn=-7\nh=0x1B\nt=12abc\ne=\n");
    EXPECT_EQ(s.intValue("A/d", 0), 42);
    EXPECT_EQ(s.intValue("A/n", 0), -7);
    EXPECT_EQ(s.intValue("A/h", 0), 0x1B);
    EXPECT_EQ(s.intValue("A/t", 5), 5);
    EXPECT_EQ(s.intValue("A/e", 5), 5);
    EXPECT_EQ(s.intValue("A/missing", 5), 5);
}

TEST(PluginSettings, FileRoundTripAndMissingFile) {
    std::string dir = scratchDir("plugin_settings_file");
    std::string path = dir + "/TavuPSX-plugins.ini";
    IniSettings missing;
    EXPECT_TRUE(missing.load(path));
    EXPECT_TRUE(missing.entries().empty());
    missing.setValue("CDR/Mirl/Image", "games/a b.cue");
    missing.setInt("PAD/Xaltor/Up", 0x26);
    ASSERT_TRUE(missing.save());
    IniSettings again;
    ASSERT_TRUE(again.load(path));
    EXPECT_EQ(again.value("CDR/Mirl/Image"), "games/a b.cue");
    EXPECT_EQ(again.intValue("PAD/Xaltor/Up", 0), 0x26);

    setenv("TAVU_PLUGIN_SETTINGS", path.c_str(), 1);
    EXPECT_EQ(tavu::pluginSettingsPath(), path);
    unsetenv("TAVU_PLUGIN_SETTINGS");
    EXPECT_EQ(tavu::pluginSettingsPath(), "TavuPSX-plugins.ini");
}

}  // namespace
