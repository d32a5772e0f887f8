#include "plugins/host/plugin.h"

// This build carries no plug-in host: every effect and synth slot stays empty and the rest of a
// song plays without them. The path is never looked at, so nothing touches the file system.

CEffect* LoadEffect(const char*, int) { return nullptr; }

CSynth* LoadSynth(const char*, int) { return nullptr; }

CEffect* LoadEffectGuardado(const char*, int) { return nullptr; }

CSynth* LoadSynthGuardado(const char*, int) { return nullptr; }
