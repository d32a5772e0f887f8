// The configuration page: the running sound settings (volume, latency, interpolation), the MIDI
// devices and the MIDI-out delay, the pattern view's channel count and line-number base, the
// keyboard and mouse repeat rates, four recording and loading flags and the skin name. Every
// change takes effect at once and goes into the configuration record at the same moment; only
// " Save " writes the record to the file.
#pragma once

#include "pages/fondo.h"
#include "shell/botones.h"

class CEnvMenuConfig : public CEnvMenuFondo {
public:
    CEnvMenuConfig() : CEnvMenuFondo(15, 16, 0, 0) {}
    // Controls and value texts.
    void DrawGra() override;
};

// Limits of the settings.
constexpr int kMinLatenciaMs = 2;
constexpr int kMaxDelayMIDIMs = 500;
constexpr int kMaxDeviceMIDI = 15;
constexpr int kMinTicksPorSeg = 1;
constexpr int kMaxTicksRepeticion = 50;

// Button callbacks; each returns 0.
// Output volume, in steps of 0.01 within 0..1.
int AumentaVolumen(C_ParamBotones* params);
int DecrementaVolumen(C_ParamBotones* params);
// Mixing latency in ms; never made shorter than kMinLatenciaMs.
int AumentaLatency(C_ParamBotones* params);
int DecrementaLatency(C_ParamBotones* params);
// Interpolation mode: none, linear, cubic.
int AumentaInterp(C_ParamBotones* params);
int DecrementaInterp(C_ParamBotones* params);
// The MIDI device read for input (0..15); a newly chosen device's waiting messages are dropped.
int AumentaConfigMidiInDev(C_ParamBotones* params);
int DecrementaConfigMidiInDev(C_ParamBotones* params);
// The MIDI-out device whose delay is shown and changed (0..15).
int AumentaConfigMidiOutDev(C_ParamBotones* params);
int DecrementaConfigMidiOutDev(C_ParamBotones* params);
// That device's delay, 0..kMaxDelayMIDIMs ms.
int AumentaMIDIdelay(C_ParamBotones* params);
int DecrementaMIDIdelay(C_ParamBotones* params);
// Channels of the pattern view: word 0 non-zero steps up (4, 8, 16, 24, 32, auto), else down.
int PonPatternMode(C_ParamBotones* params);
// Line numbers: word 0 = 1 hexadecimal, 0 decimal.
int PonLinNumMode(C_ParamBotones* params);
// Key and mouse repeat: rates within 1..50 per second, delays within 0..50 ticks.
int AumentaKeybTicks(C_ParamBotones* params);
int DecrementaKeybTicks(C_ParamBotones* params);
int AumentaKeybDelay(C_ParamBotones* params);
int DecrementaKeybDelay(C_ParamBotones* params);
int AumentaMouseTicks(C_ParamBotones* params);
int DecrementaMouseTicks(C_ParamBotones* params);
int AumentaMouseDelay(C_ParamBotones* params);
int DecrementaMouseDelay(C_ParamBotones* params);
// Word 1 (palabra2) holds FLAGS bits: set ones are cleared, otherwise they are set.
int OnOffRecord(C_ParamBotones* params);
// Writes the configuration record to the configuration file.
int ConfigSave(C_ParamBotones* params);
