/*
 * Exercises the tracker's configuration record: its defaults, the text it writes, and how that
 * text and damaged or hand-edited variants of it are read back. Tests that touch the disk share a
 * fixture, which gives each one a scratch folder; most of them write text there, load it into a
 * record and compare fields. Loading lays the file's lines over whatever the record already holds,
 * so many tests first put in a marker value to tell a refused line from an accepted one. Flags are
 * the exception, since a successful load clears them and the lines in the file switch them on
 * again. The combined Load and Save handle the configuration first and the keyboard file second,
 * and stop at the first failure.
 */
#include "shell/cfgtracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/bytes.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under the system's temporary directory. The process id and the
// test name are both part of the folder's name, so parallel runs of the test program do not
// overwrite each other's files.
class CfgFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("vx_cfg_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a run that ended before TearDown could have left a folder of
        // this very name; its files would make the tests for missing files fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / kNombreCfgLinux).string();
        pathKeyb = (dir / kNombreKeybLinux).string();
    }
    void TearDown() override {
        // The simulated disk limit outlives the record and the fixture, so it is lifted here as
        // well. Otherwise a test that ended early would make later saves fail.
        SimulaDiscoLlenoTrasBytes(-1);
        fs::remove_all(dir);
    }
    // Binary mode and an explicit length put the bytes on disk exactly as given, including
    // carriage returns and NUL bytes, which several cases depend on.
    void Escribe(const std::string& texto, const std::string& p) {
        std::ofstream f(p, std::ios::binary);
        f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
    }
    void Escribe(const std::string& texto) { Escribe(texto, path); }
    // Reads in binary for exact comparison. A file that cannot be opened gives an empty string
    // rather than an error.
    std::string Lee(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    std::string Lee() { return Lee(path); }
    // A record loaded from the given text, starting from the defaults.
    CCfgTracker Carga(const std::string& texto) {
        Escribe(texto);
        CCfgTracker c;
        // ASSERT_EQ would not compile here, because fatal assertions need a function that returns
        // void. A failed load is therefore recorded as a test failure, and the record is still
        // returned.
        EXPECT_EQ(c.LoadConfigFile(path.c_str()), 0);
        return c;
    }

    fs::path dir;
    std::string path;
    std::string pathKeyb;
};

// Compares the options but not the shortcut table, which is stored in the separate keyboard file.
// Text fields are compared by content, and array mismatches print their index. A new option has to
// be added here too, or the round-trip tests will not notice when it is lost.
void EsperaIgualOpciones(const CCfgTracker& a, const CCfgTracker& b) {
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.numDevice, b.numDevice);
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.amplification, b.amplification);
    EXPECT_EQ(a.latency, b.latency);
    for (int i = 0; i < kNumMidiOutDelays; i++) EXPECT_EQ(a.midiOutDelay[i], b.midiOutDelay[i]) << i;
    EXPECT_EQ(a.interpolation, b.interpolation);
    EXPECT_EQ(a.patternChannels, b.patternChannels);
    EXPECT_EQ(a.patternNumMode, b.patternNumMode);
    EXPECT_EQ(a.ticksPerSecMouse, b.ticksPerSecMouse);
    EXPECT_EQ(a.ticksPerSecKeyb, b.ticksPerSecKeyb);
    EXPECT_EQ(a.ticksDelayMouse, b.ticksDelayMouse);
    EXPECT_EQ(a.ticksDelayKeyb, b.ticksDelayKeyb);
    EXPECT_EQ(a.sampleRate, b.sampleRate);
    for (int i = 0; i < kNumDirectorios; i++) EXPECT_STREQ(a.directories[i], b.directories[i]) << i;
    EXPECT_STREQ(a.skin, b.skin);
    EXPECT_EQ(a.fullscreenBits, b.fullscreenBits);
}

// The lines that follow the fixed header in a file of default values.
const char kCuerpoPorDefecto[] =
    "#HARDWARE_MOUSE \n"
    "#FULLSCREEN \n"
    "#AUTO_TUNE_SAMPLE \n"
    "#NUM_DEVICE 0 \n"
    "#MODE 2 \n"
    "#AMPLIFICATION 0.800000\n"
    "#LATENCY 100 \n"
    "#MIDIOUT_DELAY 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 \n"
    "#INTERPOLATION \"LINEAR\" \n"
    "#PATTERN_CHANNELS \"AUTO\" \n"
    "#PATTERN_NUM_MODE \"DEC\" \n"
    "#TICKS_PER_SEC_KEYB 25 \n"
    "#TICKS_PER_SEC_MOUSE 25 \n"
    "#TICKS_DELAY_KEYB 7 \n"
    "#TICKS_DELAY_MOUSE 7 \n"
    "#SAMPLERATE 44100 \n"
    "#DIRECTORY_MODULE \"\" \n"
    "#DIRECTORY_INSTRUMENT \"\" \n"
    "#DIRECTORY_SAMPLE \"\" \n"
    "#DIRECTORY_SYNTH \"\" \n"
    "#DIRECTORY_FX \"\" \n"
    "#DIRECTORY_VISUAL \"\" \n"
    "#DIRECTORY_GAME \"\" \n"
    "#FULLSCREEN_BITS \"16\" \n"
    "#SKIN \"\" \n";

// Puts a non-default value in the fields first, so that Init has to overwrite them; on a fresh
// record the checks would pass even if Init did nothing.
TEST(CfgRecord, InitSetsEveryDefault) {
    CCfgTracker c;
    c.flags = 1;
    c.numDevice = 3;
    c.mode = 0;
    c.amplification = 0.1f;
    c.latency = 5;
    c.midiOutDelay[15] = 9;
    c.interpolation = 0;
    c.patternChannels = 0;
    c.patternNumMode = 1;
    c.ticksPerSecMouse = c.ticksPerSecKeyb = c.ticksDelayMouse = c.ticksDelayKeyb = 1;
    c.sampleRate = 8000;
    std::strcpy(c.directories[DIR_GAME], "/games");
    std::strcpy(c.skin, "Other.vqs");
    c.fullscreenBits = 2;
    c.shortcuts.GetShortcut(0)->key = 1;
    EXPECT_EQ(c.Init(), 0);

    // The number pins the stored bits and the next line ties them to their names: 518 is 2 + 4 +
    // 512, one bit for each of the three default flags.
    EXPECT_EQ(c.flags, 518u);
    EXPECT_EQ(c.flags, CFG_HARDWARE_MOUSE | CFG_FULLSCREEN | CFG_AUTO_TUNE_SAMPLE);
    EXPECT_EQ(c.numDevice, 0u);
    EXPECT_EQ(c.mode, 2);
    EXPECT_EQ(c.amplification, 0.8f);
    EXPECT_EQ(c.latency, 100u);
    for (int32_t d : c.midiOutDelay) EXPECT_EQ(d, 0);
    // Going through the name table checks what the user would see in the file, and still holds if
    // a table and its default index are reordered together.
    EXPECT_STREQ(g_aszInterpolationNames[c.interpolation], "LINEAR");
    EXPECT_STREQ(g_aszPatternChannelsNames[c.patternChannels], "AUTO");
    EXPECT_STREQ(g_aszPatternNumModeNames[c.patternNumMode], "DEC");
    EXPECT_EQ(c.ticksPerSecMouse, 25u);
    EXPECT_EQ(c.ticksPerSecKeyb, 25u);
    EXPECT_EQ(c.ticksDelayMouse, 7u);
    EXPECT_EQ(c.ticksDelayKeyb, 7u);
    EXPECT_EQ(c.sampleRate, 44100);
    for (const auto& d : c.directories) EXPECT_STREQ(d, "");
    EXPECT_STREQ(c.skin, "");
    EXPECT_STREQ(g_aszFullScreenBitsNames[c.fullscreenBits], "16");
    // The shortcut table is its own constructor's business, not Init's.
    EXPECT_EQ(c.shortcuts.GetShortcut(0)->key, 1u);
    // A new record starts with the defaults without an explicit Init.
    EsperaIgualOpciones(CCfgTracker(), c);
}

// The two repeat flags of a row are independent: row 3 has just the first, row 56 just the second
// and row 0 neither.
TEST(CfgRecord, RepeatFlagsOfTheRows) {
    CCfgTracker c;
    EXPECT_TRUE(c.IsShortcutRepeat(3));      // Jump 16 lines upwards
    EXPECT_FALSE(c.IsShortcutRepeatRec(3));
    EXPECT_FALSE(c.IsShortcutRepeat(56));    // C0
    EXPECT_TRUE(c.IsShortcutRepeatRec(56));
    EXPECT_FALSE(c.IsShortcutRepeat(0));
    EXPECT_FALSE(c.IsShortcutRepeatRec(0));
    // Negative and far too large indexes must be answered with false by both queries, so callers
    // need no range check of their own.
    for (int fuera : {-1, 201, 255, 1 << 20}) {
        EXPECT_FALSE(c.IsShortcutRepeat(fuera));
        EXPECT_FALSE(c.IsShortcutRepeatRec(fuera));
    }
    // GetShortcut hands out a pointer into the record's own table, so a change made through it
    // shows in the next query.
    c.shortcuts.GetShortcut(0)->repeat = 1;
    EXPECT_TRUE(c.IsShortcutRepeat(0));
}

// These strings are the keywords and values of the saved files. Changing one would make the
// matching lines of existing files unknown to the reader, which passes over them without an error.
TEST(CfgRecord, NamesOfKeywordsFlagsAndValues) {
    const char* const claves[] = {"FLAGS", "NUM_DEVICE", "MODE", "AMPLIFICATION", "LATENCY",
                                  "MIDIOUT_DELAY", "INTERPOLATION", "PATTERN_CHANNELS",
                                  "PATTERN_NUM_MODE", "TICKS_PER_SEC_KEYB", "TICKS_PER_SEC_MOUSE",
                                  "TICKS_DELAY_KEYB", "TICKS_DELAY_MOUSE", "SAMPLERATE",
                                  "FULLSCREEN_BITS", "SKIN"};
    // The loop bound comes from the header while the list above has 16 entries, so a new keyword
    // must be added to both; otherwise the loop reads past the list. The directory keywords have a
    // table of their own.
    for (int i = 0; i < kNumChunkIDs; i++) EXPECT_STREQ(g_aszChunkIDsNames[i], claves[i]);
    const char* const flags[] = {"FORCE_TO_BLIT", "HARDWARE_MOUSE", "FULLSCREEN", "LOADGFX_AT_INIT",
                                 "MULTICHANNEL_RECORD", "MULTICHANNEL_EDIT", "RECORD_VELOCITY",
                                 "RECORD_NOTEOFFS", "RECORD_TRANSPOSE", "AUTO_TUNE_SAMPLE"};
    for (int i = 0; i < kNumCfgFlags; i++) EXPECT_STREQ(g_aszFlagsNames[i], flags[i]);
    EXPECT_STREQ(g_aszDirectoryNames[DIR_MODULE], "DIRECTORY_MODULE");
    EXPECT_STREQ(g_aszDirectoryNames[DIR_GAME], "DIRECTORY_GAME");
    EXPECT_STREQ(g_aszPatternChannelsNames[3], "24");
    EXPECT_STREQ(g_aszFullScreenBitsNames[2], "32");
    EXPECT_STREQ(kNombreCfgLinux, "V@xorLinux.cfg");
    EXPECT_STREQ(kNombreKeybLinux, "KeybLinux.cfg");
    EXPECT_STREQ(kNombreCfgWindows, "V@xor.cfg");
    EXPECT_STREQ(kNombreKeybWindows, "Keyb.cfg");
#ifndef _WIN32
    // Outside Windows, the names used by default must be the Linux pair.
    EXPECT_STREQ(kNombreCfg, "V@xorLinux.cfg");
    EXPECT_STREQ(kNombreKeyb, "KeybLinux.cfg");
#endif
}

// Pins the default file byte for byte: a fixed header of 2121 bytes, then the option lines. Any
// rewording of the header that changes its length must also change that number, here and in
// ValuesAreWrittenInTheirFormats.
TEST_F(CfgFile, DefaultFileIsTheHeaderThenOneLinePerOption) {
    CCfgTracker c;
    ASSERT_EQ(c.SaveConfigFile(path.c_str()), 0);
    const std::string t = Lee();
    ASSERT_EQ(t, c.TextoConfig());
    // Has to be fatal, because substr throws when its start lies beyond the end of the string.
    ASSERT_GT(t.size(), 2121u);
    const std::string cabecera = t.substr(0, 2121);
    EXPECT_EQ(t.substr(2121), kCuerpoPorDefecto);

    // With a start position of 0, rfind can match nowhere but at the beginning, so a result of 0
    // means that the text starts with this prefix.
    EXPECT_EQ(cabecera.rfind("[ Vexor Tracker Config File ]\n\n", 0), 0u);
    const std::string fin = "\n\n\n[ Config Options ]\n\n";
    EXPECT_EQ(cabecera.substr(cabecera.size() - fin.size()), fin);
    // One tab-indented explanation per flag and option, in this order, and no header line whose
    // first word would be read as an option.
    const char* const orden[] = {
        "FORCE_TO_BLIT", "HARDWARE_MOUSE", "FULLSCREEN", "LOADGFX_AT_INIT", "MULTICHANNEL_RECORD",
        "MULTICHANNEL_EDIT", "RECORD_VELOCITY", "RECORD_NOTEOFFS", "RECORD_TRANSPOSE",
        "AUTO_TUNE_SAMPLE", "NUM_DEVICE", "MODE", "AMPLIFICATION", "LATENCY", "MIDIOUT_DELAY",
        "INTERPOLATION", "PATTERN_CHANNELS", "PATTERN_NUM_MODE", "TICKS_PER_SEC_KEYB",
        "TICKS_PER_SEC_MOUSE", "TICKS_DELAY_KEYB", "TICKS_DELAY_MOUSE", "SAMPLERATE",
        "DIRECTORY_MODULE", "DIRECTORY_INSTRUMENT", "DIRECTORY_SAMPLE", "DIRECTORY_SYNTH",
        "DIRECTORY_FX", "DIRECTORY_VISUAL", "DIRECTORY_GAME", "FULLSCREEN_BITS", "SKIN"};
    std::vector<std::string> tabuladas;
    std::istringstream in(cabecera);
    for (std::string l; std::getline(in, l);) {
        // Empty and all-blank lines give npos and are passed over. Just blanks are skipped, not
        // tabs, which mirrors the reader: a tab counts as part of the word, so a tab-indented
        // explanation cannot be mistaken for an option.
        const size_t p = l.find_first_not_of(' ');
        if (p != std::string::npos) {
            EXPECT_NE(l[p], '#') << l;
        }
        if (!l.empty() && l[0] == '\t') tabuladas.push_back(l);
    }
    // Ten flags plus 22 options make 32. The check is fatal because the loop below indexes both
    // lists up to that count.
    ASSERT_EQ(tabuladas.size(), 32u);
    for (size_t i = 0; i < 32; i++) {
        EXPECT_EQ(tabuladas[i].rfind(std::string("\t") + orden[i] + ":", 0), 0u) << tabuladas[i];
    }
    EXPECT_NE(cabecera.find("Mouse repeat ticks per second \n"), std::string::npos);
    EXPECT_NE(cabecera.find("Default directory for the Visual Files\n"), std::string::npos);
    EXPECT_NE(cabecera.find("(the skin file must be in the \\Skins directory)\n"), std::string::npos);
    EXPECT_NE(cabecera.find("Under Linux actually is ignored\n"), std::string::npos);

    // Read back, the header changes nothing.
    CCfgTracker b;
    ASSERT_EQ(b.LoadConfigFile(path.c_str()), 0);
    EsperaIgualOpciones(c, b);
}

// Pins the exact spelling of each kind of value: flags as bare keywords, numbers followed by a
// blank, the amplification with six decimals and no blank after it, and names and texts in double
// quotes.
TEST_F(CfgFile, ValuesAreWrittenInTheirFormats) {
    CCfgTracker c;
    // Assigning replaces the default flags, so the text must begin with these two lines and
    // nothing for the three that are normally on.
    c.flags = CFG_FORCE_TO_BLIT | CFG_RECORD_TRANSPOSE;
    c.numDevice = 0xFFFFFFFFu;  // "%i" as it always was: -1, which reads back as the same bits
    c.amplification = 0.29f;
    c.midiOutDelay[0] = -1;
    c.midiOutDelay[15] = 500;
    c.interpolation = 2;
    c.patternChannels = 3;
    c.patternNumMode = 1;
    std::strcpy(c.directories[DIR_SAMPLE], "/home/me/my samples");
    std::strcpy(c.skin, "Blue Skin.vqs");
    c.fullscreenBits = 2;
    const std::string t = c.TextoConfig().substr(2121);
    EXPECT_EQ(t.rfind("#FORCE_TO_BLIT \n#RECORD_TRANSPOSE \n#NUM_DEVICE -1 \n#MODE 2 \n"
                      "#AMPLIFICATION 0.290000\n#LATENCY 100 \n"
                      "#MIDIOUT_DELAY -1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 500 \n"
                      "#INTERPOLATION \"CUBIC\" \n#PATTERN_CHANNELS \"24\" \n#PATTERN_NUM_MODE \"HEX\" \n",
                      0),
              0u)
        << t;
    // The quotes are what keeps a path with blanks whole; without them the reader would stop at
    // the first blank.
    EXPECT_NE(t.find("#DIRECTORY_SAMPLE \"/home/me/my samples\" \n"), std::string::npos);
    EXPECT_NE(t.find("#FULLSCREEN_BITS \"32\" \n#SKIN \"Blue Skin.vqs\" \n"), std::string::npos);
    // FLAGS exists as a keyword, but the writer gives each set flag a line of its own instead.
    EXPECT_EQ(t.find("#FLAGS"), std::string::npos);
}

// The writer must check each index before using it to look up a name. The values 6 and 3 are the
// first ones past the ends of their tables, and 0xFFFFFFFF is what -1 becomes in an unsigned
// field.
TEST_F(CfgFile, IndexesOutsideTheirTablesAreWrittenAsTheirDefaults) {
    CCfgTracker c;
    c.interpolation = 7;
    c.patternChannels = 6;
    c.patternNumMode = 0xFFFFFFFFu;
    c.fullscreenBits = 3;
    const std::string t = c.TextoConfig();
    EXPECT_NE(t.find("#INTERPOLATION \"LINEAR\" \n#PATTERN_CHANNELS \"AUTO\" \n#PATTERN_NUM_MODE \"DEC\" \n"),
              std::string::npos);
    EXPECT_NE(t.find("#FULLSCREEN_BITS \"16\" \n"), std::string::npos);
}

// The values differ from the defaults throughout, so an option that is dropped while writing or
// reading comes back as its default and is caught.
TEST_F(CfgFile, EveryOptionRoundTrips) {
    CCfgTracker a;
    a.flags = 0x3FF & ~CFG_FULLSCREEN;
    a.numDevice = 7;
    a.mode = 4;
    a.amplification = 0.57f;
    a.latency = 250;
    // Gives sixteen different delays from -20 to 445, none of them the default 0, so shifted
    // positions and lost signs both show.
    for (int i = 0; i < kNumMidiOutDelays; i++) a.midiOutDelay[i] = i * 31 - 20;
    a.interpolation = 0;
    a.patternChannels = 2;
    a.patternNumMode = 1;
    a.ticksPerSecMouse = 50;
    a.ticksPerSecKeyb = 1;
    a.ticksDelayMouse = 0;
    a.ticksDelayKeyb = 12;
    a.sampleRate = 48000;
    for (int i = 0; i < kNumDirectorios; i++) {
        // The double blank checks that text inside quotes is copied as it stands and not split
        // into words and joined again.
        std::snprintf(a.directories[i], kLongTextoCfg, "/data/dir %d/with  two blanks", i);
    }
    // The longest text the field holds still comes back whole.
    std::memset(a.skin, 's', kLongTextoCfg - 1);
    // The field size includes the terminator, so kLongTextoCfg - 1 characters is the longest text
    // that fits.
    a.skin[kLongTextoCfg - 1] = '\0';
    a.fullscreenBits = 1;
    ASSERT_EQ(a.SaveConfigFile(path.c_str()), 0);
    CCfgTracker b;
    ASSERT_EQ(b.LoadConfigFile(path.c_str()), 0);
    EsperaIgualOpciones(a, b);

    // Each flag alone, and none.
    for (uint32_t f = 0; f <= 1u << 10; f = f ? f << 1 : 1) {
        CCfgTracker x, y;
        x.flags = f & 0x3FF;
        ASSERT_EQ(x.SaveConfigFile(path.c_str()), 0);
        ASSERT_EQ(y.LoadConfigFile(path.c_str()), 0);
        // The reading record starts with 518, so with f at 0 this also proves that loading clears
        // flags for which the file has no line.
        EXPECT_EQ(y.flags, x.flags);
    }
}

// Flags start from zero on each load, unlike the other options: an empty file gives 0, not the
// default 518. Keywords must match exactly, including case, with the # attached, and may be
// followed by other words.
TEST_F(CfgFile, FlagsComeOnlyFromTheirOwnLines) {
    struct {
        const char* texto;
        uint32_t flags;
    } const casos[] = {
        {"", 0},
        {"#NUM_DEVICE 1\n", 0},
        {"#FLAGS 518\n", 0},                                   // no action of its own
        {"#FULLSCREEN\n#RECORD_VELOCITY\n", CFG_FULLSCREEN | CFG_RECORD_VELOCITY},
        {"#FULLSCREEN whatever comes after\n", CFG_FULLSCREEN},
        {"   #FORCE_TO_BLIT   \n", CFG_FORCE_TO_BLIT},         // blanks around words are separators
        {"FULLSCREEN\n# FULLSCREEN\n#fullscreen\n", 0},
        {"#FULLSCREEN\t\n", 0},                                // a tab belongs to the word
        {"#FULLSCREEN\r\n#HARDWARE_MOUSE \r\n", CFG_HARDWARE_MOUSE},  // the return stays in the word
        {"#AUTO_TUNE_SAMPLE", CFG_AUTO_TUNE_SAMPLE},          // last line without a line feed
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(Carga(c.texto).flags, c.flags);
    }
    // A NUL byte ends a line like a line feed does.
    EXPECT_EQ(Carga(std::string("#FULLSCREEN\0#LOADGFX_AT_INIT\n", 29)).flags,
              CFG_FULLSCREEN | CFG_LOADGFX_AT_INIT);
}

TEST_F(CfgFile, NumbersAndTheirBases) {
    // The prefix picks the base: 010 is octal 8 and 0x1F is 31. Reading stops at the first
    // character that is not a digit in that base, so 09 gives 0, 3abc gives 3 and a bare 0x gives
    // 0. With no digit at all, or a value above 32 bits, the line is refused.
    struct {
        const char* linea;
        uint32_t numDevice;
    } const casos[] = {
        {"#NUM_DEVICE 12", 12},      {"#NUM_DEVICE 010", 8},           {"#NUM_DEVICE 0x1F", 31},
        {"#NUM_DEVICE 0X1f", 31},    {"#NUM_DEVICE 09", 0},            {"#NUM_DEVICE -1", 0xFFFFFFFF},
        {"#NUM_DEVICE 4294967295", 0xFFFFFFFF}, {"#NUM_DEVICE 3abc", 3}, {"#NUM_DEVICE     5", 5},
        // Refused: the field keeps its value.
        {"#NUM_DEVICE", 77},         {"#NUM_DEVICE abc", 77},          {"#NUM_DEVICE 4294967296", 77},
        {"#NUM_DEVICE -", 77},       {"#NUM_DEVICE 0x", 0},            {"#NUM_DEVICE\t5", 77},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linea);
        Escribe(c.linea);
        CCfgTracker cfg;
        // No accepted line in the table yields 77, so finding it afterwards means that the reader
        // left the field alone.
        cfg.numDevice = 77;
        ASSERT_EQ(cfg.LoadConfigFile(path.c_str()), 0);
        EXPECT_EQ(cfg.numDevice, c.numDevice);
    }

    // The four tick values differ from one another, so a mix-up between the mouse and keyboard
    // fields, or between rate and delay, would show.
    const CCfgTracker c = Carga(
        "#LATENCY 0x20\n#TICKS_PER_SEC_KEYB 10\n#TICKS_PER_SEC_MOUSE 011\n"
        "#TICKS_DELAY_KEYB 3\n#TICKS_DELAY_MOUSE 4\n#MODE 010\n#SAMPLERATE 22050\n");
    EXPECT_EQ(c.latency, 32u);
    EXPECT_EQ(c.ticksPerSecKeyb, 10u);
    EXPECT_EQ(c.ticksPerSecMouse, 9u);
    EXPECT_EQ(c.ticksDelayKeyb, 3u);
    EXPECT_EQ(c.ticksDelayMouse, 4u);
    EXPECT_EQ(c.mode, 10);  // MODE is always decimal
    EXPECT_EQ(c.sampleRate, 22050);
}

// A refused value costs just its own line: the load still succeeds and the field stays as it was.
// The list covers absent words, words that are no number, values just outside a range such as 7999
// and 192001, 1e39, which is too large for a float, and names that differ in case or by a blank
// inside the quotes.
TEST_F(CfgFile, MissingOrUnusableValuesKeepTheDefault) {
    // Each of these would otherwise store -1 or 0, or a value no driver can run with.
    const char* const lineas[] = {
        "#MODE", "#MODE x", "#MODE 99999999999",
        "#LATENCY", "#LATENCY none",
        "#SAMPLERATE", "#SAMPLERATE abc", "#SAMPLERATE 0", "#SAMPLERATE -1", "#SAMPLERATE 7999",
        "#SAMPLERATE 192001", "#SAMPLERATE 2147483648",
        "#AMPLIFICATION", "#AMPLIFICATION loud", "#AMPLIFICATION nan", "#AMPLIFICATION inf",
        "#AMPLIFICATION -inf", "#AMPLIFICATION 1e39",
        "#TICKS_PER_SEC_KEYB", "#TICKS_DELAY_MOUSE ?",
        "#INTERPOLATION", "#INTERPOLATION linear", "#INTERPOLATION \"LINEAR \"",
        "#PATTERN_CHANNELS 12", "#PATTERN_NUM_MODE \"\"", "#FULLSCREEN_BITS 15",
        "#MIDIOUT_DELAY", "#UNKNOWN_KEYWORD 5", "#", "## MODE 3",
    };
    const CCfgTracker def;
    for (const char* l : lineas) {
        SCOPED_TRACE(l);
        CCfgTracker c = Carga(std::string(l) + "\n");
        c.flags = def.flags;  // flags are cleared by every load; checked elsewhere
        EsperaIgualOpciones(def, c);
    }
    // Both ends of the sample rate range, 8000 and 192000, are accepted. The amplification may be
    // negative or above 1; -0.5 and 1.5 have exact binary forms, so comparing for equality is
    // sound.
    const CCfgTracker borde = Carga("#SAMPLERATE 8000\n#AMPLIFICATION -0.5\n");
    EXPECT_EQ(borde.sampleRate, 8000);
    EXPECT_EQ(borde.amplification, -0.5f);
    EXPECT_EQ(Carga("#SAMPLERATE 192000\n").sampleRate, 192000);
    EXPECT_EQ(Carga("#AMPLIFICATION 1.5\n").amplification, 1.5f);
}

TEST_F(CfgFile, MidiOutDelaysTakeTheWordsThereAre) {
    CCfgTracker c;
    // 40 is not the default, so the check below tells delays that were left alone from delays that
    // were reset to 0.
    for (int32_t& d : c.midiOutDelay) d = 40;
    Escribe("#MIDIOUT_DELAY 1 2 3\n");
    ASSERT_EQ(c.LoadConfigFile(path.c_str()), 0);
    EXPECT_EQ(c.midiOutDelay[0], 1);
    EXPECT_EQ(c.midiOutDelay[1], 2);
    EXPECT_EQ(c.midiOutDelay[2], 3);
    for (int i = 3; i < kNumMidiOutDelays; i++) EXPECT_EQ(c.midiOutDelay[i], 40) << i;

    // More than sixteen words: the rest are passed over; a bad word leaves its own value alone.
    const CCfgTracker d = Carga("#MIDIOUT_DELAY 1 2 x 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18\n");
    // Words keep their positions: x stands third, so index 2 stays at its default 0 while the
    // later words do not move up, and 16 lands at index 15. The words 17 and 18 have no slot.
    EXPECT_EQ(d.midiOutDelay[1], 2);
    EXPECT_EQ(d.midiOutDelay[2], 0);
    EXPECT_EQ(d.midiOutDelay[15], 16);
}

TEST_F(CfgFile, NamedValuesQuotedOrNot) {
    struct {
        const char* linea;
        uint32_t interpolation;
    } const casos[] = {
        {"#INTERPOLATION \"LINEAR\"", 1}, {"#INTERPOLATION LINEAR", 1}, {"#INTERPOLATION NONE", 0},
        {"#INTERPOLATION \"CUBIC\" trailing", 2}, {"#INTERPOLATION CUBIC", 2},
        {"#INTERPOLATION \"CUBIC", 2},  // no closing quote: the rest of the line
        {"#INTERPOLATION CUBIC\r", 9}, {"#INTERPOLATION Cubic", 9}, {"#INTERPOLATION \"\"", 9},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linea);
        Escribe(c.linea);
        CCfgTracker cfg;
        // 9 lies outside the table, so no name can produce it. It also shows that loading leaves
        // an index it was given no valid name for, even one out of range; replacing it with the
        // default happens when writing.
        cfg.interpolation = 9;
        ASSERT_EQ(cfg.LoadConfigFile(path.c_str()), 0);
        EXPECT_EQ(cfg.interpolation, c.interpolation);
    }
    const CCfgTracker c = Carga("#PATTERN_CHANNELS \"4\"\n#PATTERN_NUM_MODE HEX\n#FULLSCREEN_BITS \"24\"\n");
    // Names are stored as table positions, not as the numbers they spell: 4 is entry 0 of its
    // table, and 24 is entry 1 of the screen depths.
    EXPECT_EQ(c.patternChannels, 0u);
    EXPECT_EQ(c.patternNumMode, 1u);
    EXPECT_EQ(c.fullscreenBits, 1u);
}

// A quoted text ends at the closing quote, or at the end of the line if there is none, and then
// keeps its trailing blanks. An unquoted one ends at the first blank, while a tab stays in it.
// With no word at all the field is emptied, whereas numbers and named values keep what they had.
TEST_F(CfgFile, TextsAndDirectories) {
    CCfgTracker c;
    std::strcpy(c.skin, "Old.vqs");
    std::strcpy(c.directories[DIR_FX], "/old");
    std::strcpy(c.directories[DIR_SYNTH], "/old");
    Escribe("#DIRECTORY_MODULE \"/music/my mods\" and more\n"
            "#DIRECTORY_INSTRUMENT /plain\tword rest\n"
            "#DIRECTORY_SAMPLE \"unclosed  text  \n"
            "#DIRECTORY_FX\n"
            "#DIRECTORY_SYNTH   \"\"\n"
            "#SKIN\n");
    ASSERT_EQ(c.LoadConfigFile(path.c_str()), 0);
    EXPECT_STREQ(c.directories[DIR_MODULE], "/music/my mods");
    EXPECT_STREQ(c.directories[DIR_INSTRUMENT], "/plain\tword");
    EXPECT_STREQ(c.directories[DIR_SAMPLE], "unclosed  text  ");
    EXPECT_STREQ(c.directories[DIR_FX], "");  // no word empties it
    EXPECT_STREQ(c.directories[DIR_SYNTH], "");
    EXPECT_STREQ(c.skin, "");                 // no word: the default, empty
    // The std::string on the right makes this compare characters; two plain char pointers would be
    // compared by address.
    EXPECT_EQ(Carga("#SKIN \"Dark.vqs\" \n").skin, std::string("Dark.vqs"));
    EXPECT_EQ(Carga("#SKIN Dark.vqs\n").skin, std::string("Dark.vqs"));
}

TEST_F(CfgFile, OverLongTextsAndLinesAreRefusedWhole) {
    // A text longer than its field is refused rather than cut into a different name.
    CCfgTracker c;
    std::strcpy(c.skin, "Kept.vqs");
    std::strcpy(c.directories[DIR_MODULE], "/kept");
    // One character too many: the text would fill the field and leave no room for the terminator.
    const std::string largo(kLongTextoCfg, 'x');
    Escribe("#SKIN \"" + largo + "\"\n#DIRECTORY_MODULE " + largo + "\n#LATENCY 123\n");
    ASSERT_EQ(c.LoadConfigFile(path.c_str()), 0);
    EXPECT_STREQ(c.skin, "Kept.vqs");
    EXPECT_STREQ(c.directories[DIR_MODULE], "/kept");
    // The line after the two refused ones still takes effect, so a text that is too long does not
    // end the load.
    EXPECT_EQ(c.latency, 123u);

    // A line far longer than any the writer makes is skipped as a whole; the next line counts.
    const std::string enorme = "#MODE 7" + std::string(100000, ' ') + "\n#LATENCY 77\n#FULLSCREEN";
    const CCfgTracker d = Carga(enorme);
    // Had the long line been cut into pieces, its beginning would have read as a valid MODE 7. The
    // mode staying at its default 2 shows that the line was dropped whole.
    EXPECT_EQ(d.mode, 2);
    EXPECT_EQ(d.latency, 77u);
    EXPECT_EQ(d.flags, CFG_FULLSCREEN);
}

TEST_F(CfgFile, HeaderAndCommentsAreIgnoredAnywhere) {
    CCfgTracker a;
    a.latency = 321;
    ASSERT_EQ(a.SaveConfigFile(path.c_str()), 0);
    // Neither added line starts with an option: the first begins with another word, and in the
    // second the tab is part of the first word, which therefore does not begin with #.
    const std::string t = Lee() + "Some comment: #LATENCY 5\n\t#LATENCY 6\n";
    const CCfgTracker b = Carga(t);
    EXPECT_EQ(b.latency, 321u);
}

TEST_F(CfgFile, FailedReadsLeaveTheRecordAsItWas) {
    CCfgTracker c;
    c.latency = 55;
    EXPECT_EQ(c.LoadConfigFile((dir / "missing.cfg").string().c_str()), 1);
    EXPECT_STRNE(c.DameError(), "");
    EXPECT_EQ(c.LoadConfigFile(nullptr), 1);
    // A folder opens on some systems but cannot be read.
    EXPECT_EQ(c.LoadConfigFile(dir.string().c_str()), 1);
    EXPECT_EQ(c.latency, 55u);
    // A successful load clears the flags, so finding them intact means that the clearing must wait
    // until the file has been read.
    EXPECT_EQ(c.flags, 518u);
    Escribe("#LATENCY 10\n");
    EXPECT_EQ(c.LoadConfigFile(path.c_str()), 0);
    // A success must also wipe the message left by the failures before it.
    EXPECT_STREQ(c.DameError(), "");
}

TEST_F(CfgFile, FailedSaveKeepsTheOldFile) {
    CCfgTracker c;
    ASSERT_EQ(c.SaveConfigFile(path.c_str()), 0);
    const std::string antes = Lee();
    c.latency = 999;
    // 1000 bytes is less than the header alone, so the write breaks off partway through. The old
    // file can survive that if it is not replaced until the new text is complete.
    SimulaDiscoLlenoTrasBytes(1000);
    EXPECT_EQ(c.SaveConfigFile(path.c_str()), 1);
    SimulaDiscoLlenoTrasBytes(-1);
    EXPECT_STRNE(c.DameError(), "");
    EXPECT_EQ(Lee(), antes);
    // Saving does not create missing folders; that counts as a failure like any other.
    EXPECT_EQ(c.SaveConfigFile((dir / "no" / "V@xor.cfg").string().c_str()), 1);
    EXPECT_EQ(c.SaveConfigFile(nullptr), 1);
}

TEST_F(CfgFile, FolderAndSkinNamesReadBackExactlyOrAreRefused) {
    // Names the file can hold come back byte for byte, blanks, tabs, backslashes and all.
    const char* buenos[] = {"/home/u/my music", "C:\\Mods\\Old", "tab\there", "  lead and trail  ", "#SAMPLERATE 8000",
                            "x'y", "\xc3\xa1rbol"};
    for (const char* b : buenos) {
        CCfgTracker a;
        std::snprintf(a.directories[DIR_SAMPLE], kLongTextoCfg, "%s", b);
        std::snprintf(a.skin, kLongTextoCfg, "%s", b);
        ASSERT_EQ(a.SaveConfigFile(path.c_str()), 0) << b;
        CCfgTracker c;
        ASSERT_EQ(c.LoadConfigFile(path.c_str()), 0);
        // Comparing the whole record matters for the name that looks like an option line: had it
        // been read as one, the sample rate would be 8000 instead of 44100.
        EsperaIgualOpciones(a, c);
    }

    // A quote or a line break cannot be written back: the save is refused with the reason, the
    // old file stays, and no injected line reaches the next start.
    CCfgTracker a;
    ASSERT_EQ(a.SaveConfigFile(path.c_str()), 0);
    const std::string antes = Lee();
    const struct {
        bool esskin;
        const char* valor;
    } malos[] = {
        {false, "/home/u/x\n#SAMPLERATE 8000"}, {false, "/home/u/\"q\""}, {false, "/a\rb"},
        {true, "My \"best\".vqs"},              {true, "x\n#MODE 3"},
    };
    // For the first value, writing it unchecked would put #SAMPLERATE 8000 on a line of its own,
    // and the next load would obey it. The message must name the field at fault, so the user knows
    // which one to change.
    for (const auto& m : malos) {
        CCfgTracker b;
        std::snprintf(m.esskin ? b.skin : b.directories[DIR_MODULE], kLongTextoCfg, "%s", m.valor);
        EXPECT_EQ(b.SaveConfigFile(path.c_str()), 1) << m.valor;
        EXPECT_NE(std::string(b.DameError()).find(m.esskin ? "skin" : "DIRECTORY_MODULE"), std::string::npos)
            << b.DameError();
        EXPECT_NE(std::string(b.DameError()).find("double quote or a line break"), std::string::npos);
        EXPECT_EQ(Lee(), antes);
    }

    // The reader takes no value it could not write back: an unquoted word with a quote in it.
    CCfgTracker c;
    std::strcpy(c.directories[DIR_MODULE], "/kept");
    std::strcpy(c.skin, "Kept.vqs");
    // If the reader took these words, the next save would be refused because of a value that came
    // from the file itself. Refusing them here keeps loaded texts within what the writer accepts.
    Escribe("#DIRECTORY_MODULE /a\"b\n#SKIN x\"y\n");
    ASSERT_EQ(c.LoadConfigFile(path.c_str()), 0);
    EXPECT_STREQ(c.directories[DIR_MODULE], "/kept");
    EXPECT_STREQ(c.skin, "Kept.vqs");
    EXPECT_TRUE(CCfgTracker::TextoGuardable("plain"));
    EXPECT_FALSE(CCfgTracker::TextoGuardable(nullptr));
}

// A write-protected file must make the save fail with a message that says so, and the one for the
// keyboard file must also tell which file it was.
TEST_F(CfgFile, ReadOnlyFilesAreNotSavedOverAndSaySo) {
    CCfgTracker c;
    ASSERT_EQ(c.Save(path.c_str(), pathKeyb.c_str()), 0);
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    c.latency = 7;
    EXPECT_EQ(c.SaveConfigFile(path.c_str()), 1);
    EXPECT_NE(std::string(c.DameError()).find("read-only"), std::string::npos) << c.DameError();
    std::filesystem::permissions(pathKeyb, std::filesystem::perms::owner_read);
    EXPECT_EQ(c.SaveKeybFile(pathKeyb.c_str()), 1);
    EXPECT_NE(std::string(c.DameError()).find("keyboard file: The file is read-only"), std::string::npos);
    // The refused save must leave the file's permissions as they were, and not lift the protection
    // in order to write.
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms::owner_read);
}

// A result of 1 from Load does not mean that nothing changed: when just the keyboard file is
// missing, the options have already been replaced. The saved key 5 differs from the default 57,
// which shows whether the keyboard file was read.
TEST_F(CfgFile, LoadReadsTheKeyboardOnlyAfterTheConfiguration) {
    CCfgTracker guardado;
    guardado.latency = 200;
    guardado.shortcuts.GetShortcut(0)->key = 5;
    ASSERT_EQ(guardado.Save(path.c_str(), pathKeyb.c_str()), 0);

    CCfgTracker c;
    ASSERT_EQ(c.Load(path.c_str(), pathKeyb.c_str()), 0);
    EXPECT_EQ(c.latency, 200u);
    EXPECT_EQ(c.shortcuts.GetShortcut(0)->key, 5u);

    // No configuration file: the keyboard file is not read.
    CCfgTracker sinCfg;
    EXPECT_EQ(sinCfg.Load((dir / "none.cfg").string().c_str(), pathKeyb.c_str()), 1);
    EXPECT_EQ(sinCfg.shortcuts.GetShortcut(0)->key, 57u);
    EXPECT_EQ(sinCfg.latency, 100u);

    // No keyboard file: a failure, with the configuration already taken.
    CCfgTracker sinKeyb;
    EXPECT_EQ(sinKeyb.Load(path.c_str(), (dir / "none.keyb").string().c_str()), 1);
    EXPECT_EQ(sinKeyb.latency, 200u);
    EXPECT_EQ(sinKeyb.shortcuts.GetShortcut(0)->key, 57u);
}

// Save is not undone as a whole either. If the configuration fails, no keyboard file appears; if
// the keyboard fails, the new configuration file stays on disk.
TEST_F(CfgFile, SaveWritesTheKeyboardOnlyAfterTheConfiguration) {
    CCfgTracker c;
    EXPECT_EQ(c.Save((dir / "no" / "cfg").string().c_str(), pathKeyb.c_str()), 1);
    EXPECT_FALSE(fs::exists(pathKeyb));
    EXPECT_EQ(c.Save(path.c_str(), (dir / "no" / "keyb").string().c_str()), 1);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(c.Save(path.c_str(), pathKeyb.c_str()), 0);
    EXPECT_TRUE(fs::exists(pathKeyb));
}

TEST_F(CfgFile, GarbageTextLeavesEveryIndexInsideItsTable) {
    // A fixed seed repeats the same 300 texts on each run, so a failure can be reproduced.
    std::mt19937 rnd(7);
    const char* const trozos[] = {"#", "INTERPOLATION", "PATTERN_CHANNELS", "SKIN", "MIDIOUT_DELAY",
                                  "SAMPLERATE", "\"", " ", "\n", "\r", "\t", "0x", "-", "9",
                                  "FULLSCREEN", "DIRECTORY_FX", "AUTO", "CUBIC", "32", "\0"};
    for (int n = 0; n < 300; n++) {
        std::string t;
        const int partes = static_cast<int>(rnd() % 60);
        for (int i = 0; i < partes; i++) {
            // About one piece in four is a random byte and the rest come from the list. Whole
            // keywords, quotes and line ends make it far likelier that a text reaches the code
            // that parses values than random bytes alone would.
            if (rnd() % 4 == 0) t.push_back(static_cast<char>(rnd()));
            else t += trozos[rnd() % (sizeof trozos / sizeof trozos[0])];
        }
        const CCfgTracker c = Carga(t);
        // The limits are the table sizes, which later lookups by index rely on. Options the text
        // does not set also pass, because each record starts from the defaults.
        ASSERT_LT(c.interpolation, 3u);
        ASSERT_LT(c.patternChannels, 6u);
        ASSERT_LT(c.patternNumMode, 2u);
        ASSERT_LT(c.fullscreenBits, 3u);
        ASSERT_EQ(c.flags & ~0x3FFu, 0u);
        ASSERT_GE(c.sampleRate, kSampleRateMinimo);
        ASSERT_LE(c.sampleRate, kSampleRateMaximo);
        ASSERT_TRUE(std::isfinite(c.amplification));
        ASSERT_LT(std::strlen(c.skin), static_cast<size_t>(kLongTextoCfg));
    }
}

// No record exists until some code creates one and assigns this pointer, so it has to be set
// before anything reads options through it.
TEST(CfgGlobal, StartsEmpty) { EXPECT_EQ(g_pCfgTracker, nullptr); }

}  // namespace
