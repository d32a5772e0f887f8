// The MIDI-out device that plays a song synth: notes go straight into the synth, everything
// else is swallowed.
#pragma once

#include "platform/midi.h"

class CSynth;

class C_DrvMIDIOutSynth : public C_DrvMIDIOut {
public:
    int Init(CSynth* synth) { this->synth = synth; return 0; }
    int Init(unsigned int) override { return 0; }
    const char* GetName() override { return nullptr; }
    void PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) override;
    void StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) override;
    void SetProgramInTail(uint8_t, uint8_t, uint32_t) override {}
    void SetControllerInTail(uint8_t, uint8_t, uint8_t, uint32_t) override {}
    void SendTailMessages(uint32_t) override {}
    uint32_t GetDelay() override { return 0; }
    void SetDelay(uint32_t) override {}
    uint32_t GetLastSend() override { return 0; }
    CSynth* DameSynth() const { return synth; }

private:
    CSynth* synth = nullptr;
};
