/*
 * Supplies the fallback bodies of the CEffect and CSynth virtuals, so a concrete kind must write
 * only the pure ones, such as Load and Init. Name and parameter setters drop their argument, and
 * the matching getters go on answering empty or zero. The on, mains and skip setters do store
 * their value, in public members of the object.
 */
#include "plugins/host/plugin.h"

// What a kind does not override: no name, no parameters, mono in and out, no editor. The
// engine may call any of these on any kind, so each answers something harmless.

// ---------------------------------------------------------------------------------------------
// CEffect

int CEffect::Process(float*, int, int) { return 0; }

const char* CEffect::GetName() { return ""; }

void CEffect::SetName(const char*) {}

const char* CEffect::GetProgramName() { return "Init"; }

const char* CEffect::GetParamName(int) { return ""; }

int CEffect::GetNumParams() { return 0; }

const char* CEffect::GetParamDisplay(int) { return ""; }

const char* CEffect::GetParamLabel(int) { return ""; }

void CEffect::SetParameter(int, float) {}

float CEffect::GetParameter(int) { return 0.0f; }

bool CEffect::IsStereoOut() { return false; }

bool CEffect::IsStereoIn() { return false; }

// Only records the flag; a kind with audio state to clear overrides this, as CEffectDLL does to
// reset its object.
void CEffect::SetOn(bool v) { on = v; }

void CEffect::EditOpen(void*) {}

bool CEffect::HasEditor() { return false; }

// ---------------------------------------------------------------------------------------------
// CSynth

CSynth::CSynth() {
    // The cast would wrap from send 256 on, giving it destination 0 again.
    for (int i = 0; i < kNumEnviosInstr; i++) envios[i].destino = static_cast<uint8_t>(i);
}

// Leaves the buffer untouched; 0 tells the caller nothing was rendered.
int CSynth::Process(float*, int, int) { return 0; }

const char* CSynth::GetPath() { return ""; }

const char* CSynth::GetName() { return ""; }

void CSynth::SetName(const char*) {}

const char* CSynth::GetProgramName() { return "Init"; }

const char* CSynth::GetParamName(int) { return ""; }

int CSynth::GetNumParams() { return 0; }

const char* CSynth::GetParamDisplay(int) { return ""; }

const char* CSynth::GetParamLabel(int) { return ""; }

void CSynth::SetParameter(int, float) {}

float CSynth::GetParameter(int) { return 0.0f; }

bool CSynth::IsStereoOut() { return false; }

bool CSynth::IsStereoIn() { return false; }

void CSynth::SetMainsOn(bool v) { mains = v; }

void CSynth::EditOpen(void*) {}

bool CSynth::HasEditor() { return false; }

void CSynth::NoteOn(uint8_t, uint8_t, uint8_t) {}

void CSynth::NoteOff(uint8_t) {}

// Opposite sense to CEffect::SetOn: true sets the skip flag, which silences the synth, and IsOn
// returns that same flag.
void CSynth::SetOn(bool v) { skip = v; }

bool CSynth::IsOn() { return skip; }
