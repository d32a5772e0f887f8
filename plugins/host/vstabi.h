// The records, numbers and calls of the VST 2 plug-in interface that the host uses, declared from
// the interface's published numbers. Only what the host sends or reads is here.
#pragma once

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
#define VX_VSTCALL __cdecl
#else
#define VX_VSTCALL
#endif

namespace vst {

using IntPtr = intptr_t;

struct AEffect;

using HostCallback = IntPtr(VX_VSTCALL*)(AEffect* effect, int32_t opcode, int32_t index, IntPtr value,
                                         void* ptr, float opt);
using DispatcherFn = IntPtr(VX_VSTCALL*)(AEffect* effect, int32_t opcode, int32_t index, IntPtr value,
                                         void* ptr, float opt);
using ProcessFn = void(VX_VSTCALL*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleFn = void(VX_VSTCALL*)(AEffect* effect, double** inputs, double** outputs, int32_t frames);
using SetParameterFn = void(VX_VSTCALL*)(AEffect* effect, int32_t index, float value);
using GetParameterFn = float(VX_VSTCALL*)(AEffect* effect, int32_t index);
// The library's "main" export.
using EntryFn = AEffect*(VX_VSTCALL*)(HostCallback host);

// 'VstP': anything else that "main" hands back is not a plug-in of this interface.
constexpr int32_t kMagic = 0x56737450;

struct AEffect {
    int32_t magic;
    DispatcherFn dispatcher;
    // Adds into the output channels.
    ProcessFn process;
    SetParameterFn setParameter;
    GetParameterFn getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    IntPtr resvd1;
    IntPtr resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    // Overwrites the output channels.
    ProcessFn processReplacing;
    ProcessDoubleFn processDoubleReplacing;
    char future[56];
};

// AEffect::flags
constexpr int32_t kFlagHasEditor = 1 << 0;
constexpr int32_t kFlagCanReplacing = 1 << 4;
constexpr int32_t kFlagIsSynth = 1 << 8;

// Dispatcher opcodes.
enum : int32_t {
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditOpen = 14,
    effEditClose = 15,
    effEditIdle = 19,
    effProcessEvents = 25,
    effGetPlugCategory = 35,
};

// Host opcodes the callback answers by name; every other one gets 0.
enum : int32_t {
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterTempoAt = 10,
    audioMasterNeedIdle = 14,
};

// effGetPlugCategory's answer for an instrument.
constexpr IntPtr kCategorySynth = 2;

struct TimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

constexpr int32_t kEventMidi = 1;

// The common head of every event; byteSize counts what follows type and byteSize.
struct Event {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    char data[16];
};

struct MidiEvent {
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    int32_t noteLength;
    int32_t noteOffset;
    char midiData[4];
    char detune;
    char noteOffVelocity;
    char reserved1;
    char reserved2;
};

struct Events {
    int32_t numEvents;
    IntPtr reserved;
    // Declared with two; the list really holds numEvents.
    Event* events[2];
};

static_assert(sizeof(MidiEvent) == 32, "a MIDI event is 32 bytes");
static_assert(sizeof(Event) == sizeof(MidiEvent), "every event shares the head's size");
static_assert(sizeof(TimeInfo) == 88, "eight doubles and six 32-bit integers");
static_assert(sizeof(AEffect) == (sizeof(void*) == 8 ? 192 : 144), "the plug-in record's published size");

}  // namespace vst
