// The records a Winamp 2 player and its input plug-ins exchange, declared from the published
// order of their fields. Every entry is a plain C function pointer with the C calling
// convention; the record is read by the player in this exact layout.
#pragma once

#include <windows.h>

#include <cstddef>

#define VX_WINAMP_CALL __cdecl

// The module version the player expects in In_Module::version.
#define IN_VER 0x100
// The output plug-in record's version.
#define OUT_VER 0x10
// Posted to the player's main window when the input has played its whole file.
#define WM_WA_MPEG_EOF (WM_USER + 2)

struct Out_Module {
    int version;
    char* description;
    int id;
    HWND hMainWindow;
    HINSTANCE hDllInstance;
    void(VX_WINAMP_CALL* Config)(HWND parent);
    void(VX_WINAMP_CALL* About)(HWND parent);
    void(VX_WINAMP_CALL* Init)();
    void(VX_WINAMP_CALL* Quit)();
    // >= 0: the latency in ms; < 0: the output could not be opened.
    int(VX_WINAMP_CALL* Open)(int samplerate, int numchannels, int bitspersamp, int bufferlenms, int prebufferms);
    void(VX_WINAMP_CALL* Close)();
    int(VX_WINAMP_CALL* Write)(char* buf, int len);
    int(VX_WINAMP_CALL* CanWrite)();
    int(VX_WINAMP_CALL* IsPlaying)();
    int(VX_WINAMP_CALL* Pause)(int pause);
    void(VX_WINAMP_CALL* SetVolume)(int volume);
    void(VX_WINAMP_CALL* SetPan)(int pan);
    void(VX_WINAMP_CALL* Flush)(int t);
    int(VX_WINAMP_CALL* GetOutputTime)();
    int(VX_WINAMP_CALL* GetWrittenTime)();
};

struct In_Module {
    int version;
    char* description;
    HWND hMainWindow;
    HINSTANCE hDllInstance;
    // Pairs of texts (extensions, then their description), ended by an empty text.
    char* FileExtensions;
    int is_seekable;
    int UsesOutputPlug;
    void(VX_WINAMP_CALL* Config)(HWND parent);
    void(VX_WINAMP_CALL* About)(HWND parent);
    void(VX_WINAMP_CALL* Init)();
    void(VX_WINAMP_CALL* Quit)();
    void(VX_WINAMP_CALL* GetFileInfo)(const char* file, char* title, int* length_in_ms);
    int(VX_WINAMP_CALL* InfoBox)(const char* file, HWND parent);
    int(VX_WINAMP_CALL* IsOurFile)(const char* fn);
    // 0: playing; -1: file not found; anything else: an error that stops the player.
    int(VX_WINAMP_CALL* Play)(const char* fn);
    void(VX_WINAMP_CALL* Pause)();
    void(VX_WINAMP_CALL* UnPause)();
    int(VX_WINAMP_CALL* IsPaused)();
    void(VX_WINAMP_CALL* Stop)();
    int(VX_WINAMP_CALL* GetLength)();
    int(VX_WINAMP_CALL* GetOutputTime)();
    void(VX_WINAMP_CALL* SetOutputTime)(int time_in_ms);
    void(VX_WINAMP_CALL* SetVolume)(int volume);
    void(VX_WINAMP_CALL* SetPan)(int pan);
    // Filled by the player.
    void(VX_WINAMP_CALL* SAVSAInit)(int maxlatency_in_ms, int srate);
    void(VX_WINAMP_CALL* SAVSADeInit)();
    void(VX_WINAMP_CALL* SAAddPCMData)(void* PCMData, int nch, int bps, int timestamp);
    int(VX_WINAMP_CALL* SAGetMode)();
    void(VX_WINAMP_CALL* SAAdd)(void* data, int timestamp, int csa);
    void(VX_WINAMP_CALL* VSAAddPCMData)(void* PCMData, int nch, int bps, int timestamp);
    int(VX_WINAMP_CALL* VSAGetMode)(int* specNch, int* waveNch);
    void(VX_WINAMP_CALL* VSAAdd)(void* data, int timestamp);
    void(VX_WINAMP_CALL* VSASetInfo)(int srate, int nch);
    int(VX_WINAMP_CALL* dsp_isactive)();
    int(VX_WINAMP_CALL* dsp_dosamples)(short int* samples, int numsamples, int bps, int nch, int srate);
    void(VX_WINAMP_CALL* EQSet)(int on, char data[10], int preamp);
    void(VX_WINAMP_CALL* SetInfo)(int bitrate, int srate, int stereo, int synched);
    Out_Module* outMod;
};

#if !defined(_WIN64)
// The 32-bit layout the player reads: every field takes four bytes, in the published order.
static_assert(offsetof(In_Module, is_seekable) == 20, "In_Module layout");
static_assert(offsetof(In_Module, Config) == 28, "In_Module layout");
static_assert(offsetof(In_Module, SetPan) == 92, "In_Module layout");
static_assert(offsetof(In_Module, SAVSAInit) == 96, "In_Module layout");
static_assert(offsetof(In_Module, EQSet) == 140, "In_Module layout");
static_assert(offsetof(In_Module, outMod) == 148 && sizeof(In_Module) == 152, "In_Module layout");
static_assert(offsetof(Out_Module, Config) == 20 && offsetof(Out_Module, Open) == 36, "Out_Module layout");
static_assert(sizeof(Out_Module) == 80, "Out_Module layout");
#endif

// The one export of an input plug-in, looked up by the name "winampGetInModule2".
typedef In_Module*(VX_WINAMP_CALL* winampGetInModule2Fn)();
