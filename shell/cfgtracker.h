// The tracker's configuration record: options of the text configuration file, default
// directories, skin name, and the keyboard shortcut table with its binary file.
#pragma once

#include <cstdint>
#include <string>

#include "shell/keyboard.h"

// File names of each build. The configuration utility uses the Windows names.
constexpr const char* kNombreCfgLinux = "V@xorLinux.cfg";
constexpr const char* kNombreKeybLinux = "KeybLinux.cfg";
constexpr const char* kNombreCfgWindows = "V@xor.cfg";
constexpr const char* kNombreKeybWindows = "Keyb.cfg";
#ifdef _WIN32
constexpr const char* kNombreCfg = kNombreCfgWindows;
constexpr const char* kNombreKeyb = kNombreKeybWindows;
#else
constexpr const char* kNombreCfg = kNombreCfgLinux;
constexpr const char* kNombreKeyb = kNombreKeybLinux;
#endif

constexpr int kNumCfgFlags = 10;
constexpr int kNumChunkIDs = 16;
constexpr int kNumDirectorios = 7;
constexpr int kNumMidiOutDelays = 16;
constexpr int kLongTextoCfg = 1024;  // directories and skin name, terminator included

// Bits of FLAGS.
enum CfgFlags : uint32_t {
    CFG_FORCE_TO_BLIT = 1u << 0,
    CFG_HARDWARE_MOUSE = 1u << 1,
    CFG_FULLSCREEN = 1u << 2,
    CFG_LOADGFX_AT_INIT = 1u << 3,
    CFG_MULTICHANNEL_RECORD = 1u << 4,
    CFG_MULTICHANNEL_EDIT = 1u << 5,
    CFG_RECORD_VELOCITY = 1u << 6,
    CFG_RECORD_NOTEOFFS = 1u << 7,
    CFG_RECORD_TRANSPOSE = 1u << 8,
    CFG_AUTO_TUNE_SAMPLE = 1u << 9,
};

// Disk page modes, the index of each default directory.
enum CfgDirectorio {
    DIR_MODULE = 0, DIR_INSTRUMENT, DIR_SAMPLE, DIR_SYNTH, DIR_FX, DIR_VISUAL, DIR_GAME,
};

// Keywords of the options, of the directories, names of the flag bits and the value names of
// the options that store an index.
extern const char* const g_aszChunkIDsNames[kNumChunkIDs];
extern const char* const g_aszDirectoryNames[kNumDirectorios];
extern const char* const g_aszFlagsNames[kNumCfgFlags];
extern const char* const g_aszInterpolationNames[3];
extern const char* const g_aszPatternChannelsNames[6];
extern const char* const g_aszPatternNumModeNames[2];
extern const char* const g_aszFullScreenBitsNames[3];

// Sample rates outside this range are refused by the reader: they would stop the mixing clock
// or ask the device for something no driver gives.
constexpr int32_t kSampleRateMinimo = 8000;
constexpr int32_t kSampleRateMaximo = 192000;

class CCfgTracker {
public:
    CCfgTracker() { Init(); }

    uint32_t flags = 518;        // FLAGS: HARDWARE_MOUSE, FULLSCREEN, AUTO_TUNE_SAMPLE
    uint32_t numDevice = 0;      // NUM_DEVICE
    int32_t mode = 2;            // MODE (Windows output kind)
    float amplification = 0.8f;  // AMPLIFICATION
    uint32_t latency = 100;      // LATENCY, ms
    int32_t midiOutDelay[kNumMidiOutDelays] = {};  // MIDIOUT_DELAY, ms
    uint32_t interpolation = 1;    // INTERPOLATION: index into g_aszInterpolationNames
    uint32_t patternChannels = 5;  // PATTERN_CHANNELS: index into g_aszPatternChannelsNames
    uint32_t patternNumMode = 0;   // PATTERN_NUM_MODE: index into g_aszPatternNumModeNames
    TKeybShortcutDataList shortcuts;
    uint32_t ticksPerSecMouse = 25;  // TICKS_PER_SEC_MOUSE
    uint32_t ticksPerSecKeyb = 25;   // TICKS_PER_SEC_KEYB
    uint32_t ticksDelayMouse = 7;    // TICKS_DELAY_MOUSE
    uint32_t ticksDelayKeyb = 7;     // TICKS_DELAY_KEYB
    int32_t sampleRate = 44100;      // SAMPLERATE, Hz
    char directories[kNumDirectorios][kLongTextoCfg] = {};  // DIRECTORY_MODULE ... DIRECTORY_GAME
    char skin[kLongTextoCfg] = {};                          // SKIN
    uint32_t fullscreenBits = 0;  // FULLSCREEN_BITS: index into g_aszFullScreenBitsNames

    // Sets every option default; the shortcut table keeps what it holds. Returns 0.
    int Init();
    void End() {}

    // 0 when both files were read (written); 1 otherwise. The keyboard file is left alone when
    // the configuration file fails.
    int Load(const char* pathCfg, const char* pathKeyb);
    int Save(const char* pathCfg, const char* pathKeyb);

    // 0 ok; 1 when the file cannot be opened or read. A failed read leaves the record as it was.
    int LoadConfigFile(const char* path);
    // 0 ok; 1 when the file cannot be written; the old file then stays as it was.
    int SaveConfigFile(const char* path);
    // 0 ok; 1 when the file cannot be opened, or is too short for the records it announces (the
    // table then stays as it was).
    int LoadKeybFile(const char* path);
    int SaveKeybFile(const char* path);

    // The row's repeat flags; false for a row outside 0..200.
    bool IsShortcutRepeat(int fila) const;
    bool IsShortcutRepeatRec(int fila) const;

    // Why the last Load or Save operation failed ("" after a success).
    const char* DameError() const { return error.c_str(); }

    // Whether a folder or skin name can be written to the configuration file and read back as
    // it is: the file has no escapes, so a double quote or a line break cannot be stored.
    // SaveConfigFile refuses the whole save (the old file stays) while a field holds one, and the
    // reader refuses such a value.
    static bool TextoGuardable(const char* texto);

    // The whole text that SaveConfigFile writes.
    std::string TextoConfig() const;

private:
    std::string error;
};

extern CCfgTracker* g_pCfgTracker;
