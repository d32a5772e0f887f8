// The mixer page: a mixing desk over the song's routing. Eight instrument strips (the current
// instrument bank, or the current synth bank in synth mode), eight effect strips (effect slots 0
// to 7), four sub-group strips and the master, each with its level meters. Every control writes
// straight into the song, the instruments, the synths, the effects or the replayer while the
// mixing thread reads them; nothing is applied later.
#pragma once

#include "pages/fondo.h"

class CEnvMenuMixer : public CEnvMenuFondo {
public:
    CEnvMenuMixer() : CEnvMenuFondo(41, 42, 0, 248) {}
    // Background, meters and the synth-mode lamp.
    void DrawFon() override;
    // Controls and texts.
    void DrawGra() override;
    void DrawTex() override {}
};

// Smoothed master output levels (0 to 500) of the left and right channel. The instrument list
// panel keeps them up to date; this page and the about page only read them.
extern float lastmaxr, lastmaxl;

// Button callbacks. Word 0 (palabra1) names the strip: the bank's instrument or synth index for
// the instrument strips, the effect slot, or the sub-group; word 1 (palabra2) the send or the
// sub-group a button belongs to. Each does nothing when its object is missing; all return 0.

// Instrument strips (in synth mode they act on the song's synth of that index).
int SetInstrGain(C_ParamBotones* params);
int SetInstrEffectSend(C_ParamBotones* params);
int SetInstrEffectOn(C_ParamBotones* params);
int SetInstrBalance(C_ParamBotones* params);
int ActivarDesactivarMute(C_ParamBotones* params);
int ActDesactInstrWaveOut(C_ParamBotones* params);
int ActivarDesactivarInstrSubGrupo(C_ParamBotones* params);

// Effect strips (the mixer's effect slots 0 to 7 and the song's routing records).
int SetFXGain(C_ParamBotones* params);
int SetFXBalance(C_ParamBotones* params);
int SetFXSendFXGain(C_ParamBotones* params);
int SetFXSendFXOnOff(C_ParamBotones* params);
int SetFXSendFXNumEffect(C_ParamBotones* params);
int SetFXMute(C_ParamBotones* params);

// Sub-group strips.
int SetSubGroupGain(C_ParamBotones* params);
int SetSubGroupBalance(C_ParamBotones* params);
int SetSubGroupSendEffectGain(C_ParamBotones* params);
int SetSubGroupSendEffect(C_ParamBotones* params);
int SetSubGroupNumEffect(C_ParamBotones* params);
int SetSubGroupMute(C_ParamBotones* params);

// The master fader, and the two lamps that switch the instrument strips between instruments
// (word 0 = 0) and synths (word 0 = 1).
int SetMixerMasterDesp(C_ParamBotones* params);
int SetSynthMode(C_ParamBotones* params);
