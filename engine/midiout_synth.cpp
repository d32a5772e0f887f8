#include "engine/midiout_synth.h"

#include "plugins/host/plugin.h"

// The synth renders inside the mixing pass that issued the note, so channel and time carry no
// meaning here: the note sounds at once.

void C_DrvMIDIOutSynth::PlayNoteInTail(uint8_t note, uint8_t, uint8_t velocity, uint32_t) {
    if (synth) synth->NoteOn(note, velocity, 0);
}

void C_DrvMIDIOutSynth::StopNoteInTail(uint8_t note, uint8_t, uint32_t) {
    if (synth) synth->NoteOff(note);
}
