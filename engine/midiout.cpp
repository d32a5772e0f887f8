// The mixer's MIDI side: notes of MIDI instruments into the output drivers or the song's synths,
// the cache of what each (device, channel) was last sent, and pattern effects as controllers.

#include <cstring>

#include "engine/cancion.h"
#include "engine/midiout_synth.h"
#include "engine/mixer.h"
#include "platform/midi.h"
#include "plugins/host/plugin.h"

namespace {

constexpr int kPrimerSynth = 128;  // devices 128..255 are the song's synth slots

}  // namespace

C_DrvMIDIOut* C_Mixer::GetMidiOutDrv(int device) {
    if (device < 0 || device >= kNumDriversMIDI) return nullptr;
    if (device < kPrimerSynth) return midiout[device];
    C_Cancion* cancion = DameCancion();
    CSynth* synth = cancion ? cancion->DameSynth(device - kPrimerSynth) : nullptr;
    return synth ? synth->DameMIDIOut() : nullptr;
}

CDrvMidiIn* C_Mixer::GetMidiInDrv(int device) {
    return device >= 0 && device < kNumDriversMIDI ? midiin[device] : nullptr;
}

void C_Mixer::PlayMidiOutNote(uint8_t voz, uint8_t device, uint8_t nota, uint8_t canal, uint8_t velocidad,
                              uint8_t programa, uint8_t instrumento, uint32_t tiempo,
                              const uint8_t* controladores, uint16_t volumen, uint16_t balance, uint16_t banco) {
    C_DrvMIDIOut* drv = GetMidiOutDrv(device);
    C_CanalMixer* v = DameCanal(voz);
    if (!drv || !v) return;
    canal &= 0x0F;

    // The voice's previous note ends where it was sent, if that device is still there (a synth
    // slot may have been emptied meanwhile).
    if (v->midisonando)
        if (C_DrvMIDIOut* anterior = GetMidiOutDrv(v->mididevice))
            anterior->StopNoteInTail(v->midinota, v->midicanal, tiempo);

    v->midisonando = 1;
    v->midinota = nota;
    v->midicanal = canal;
    v->midivelocidad = velocidad;
    v->mididevice = device;
    v->relnota = 0;
    v->instrumento = instrumento;
    v->instrumentomute = instrumento;

    if (TEstadoMIDI* e = DameEstadoMIDI(device, canal)) {
        if (banco != 0xFFFF && banco != e->banco) {
            drv->SetControllerInTail(canal, 32, static_cast<uint8_t>(banco & 0xFF), tiempo);
            drv->SetControllerInTail(canal, 0, static_cast<uint8_t>(banco >> 8), tiempo);
            e->banco = banco;
        }
        if (programa != e->programa) {
            drv->SetProgramInTail(canal, programa, tiempo);
            e->programa = programa;
        }
        if (volumen != 0xFFFF && volumen != e->volumen) {
            drv->SetControllerInTail(canal, 7, static_cast<uint8_t>(volumen & 0xFF), tiempo);
            e->volumen = volumen;
        }
        if (balance != 0xFFFF && balance != e->balance) {
            drv->SetControllerInTail(canal, 8, static_cast<uint8_t>(balance & 0xFF), tiempo);
            e->balance = balance;
        }
    }

    drv->PlayNoteInTail(nota, canal, velocidad, tiempo);
    if (controladores)
        std::memcpy(v->controladores, controladores, sizeof v->controladores);
    else
        std::memset(v->controladores, 255, sizeof v->controladores);
}

void C_Mixer::StopMidiOutNote(uint8_t voz, uint32_t tiempo) {
    C_CanalMixer* v = DameCanal(voz);
    if (!v) return;
    C_DrvMIDIOut* drv = GetMidiOutDrv(v->mididevice);
    if (!drv || !v->midisonando) return;
    drv->StopNoteInTail(v->midinota, v->midicanal, tiempo);
    v->midisonando = 0;
    v->teclapulsada = 0;
}

bool C_Mixer::CanalAplicaControladorMidi(int voz, uint8_t efecto, uint8_t parametro, uint32_t tiempo) {
    if (efecto > 15) return false;
    C_CanalMixer* v = DameCanal(voz);
    if (!v || !v->midisonando || v->controladores[efecto] == 255) return false;
    // A device that went away (an emptied synth slot) is not reached; the command then runs
    // as a normal effect.
    C_DrvMIDIOut* drv = GetMidiOutDrv(v->mididevice);
    if (!drv) return false;
    drv->SetControllerInTail(v->midicanal, v->controladores[efecto], parametro, tiempo);
    return true;
}

int C_Mixer::GetDelayMIDI(int device) {
    C_DrvMIDIOut* d = device >= 0 && device < kNumDriversMIDI ? midiout[device] : nullptr;
    return d ? static_cast<int>(d->GetDelay()) : 0;
}

void C_Mixer::SetDelayMIDI(int device, int ms) {
    C_DrvMIDIOut* d = device >= 0 && device < kNumDriversMIDI ? midiout[device] : nullptr;
    if (d) d->SetDelay(ms > 0 ? static_cast<uint32_t>(ms) : 0u);
}

uint32_t C_Mixer::GetLastSendMIDIOut(int device) {
    C_DrvMIDIOut* d = device >= 0 && device < kNumDriversMIDI ? midiout[device] : nullptr;
    return d ? d->GetLastSend() : 0;
}

uint32_t C_Mixer::GetLastGetMIDIIn(int device) {
    CDrvMidiIn* d = GetMidiInDrv(device);
    return d ? d->GetLastGet() : 0;
}

const char* C_Mixer::DameNombreDeviceMIDIOut(uint8_t device) {
    C_DrvMIDIOut* d = midiout[device];
    return d ? d->GetName() : nullptr;
}

const char* C_Mixer::DameNombreDeviceMIDIIn(uint8_t device) {
    CDrvMidiIn* d = midiin[device];
    return d ? d->GetName() : nullptr;
}

TEstadoMIDI* C_Mixer::DameEstadoMIDI(int device, int canal) {
    if (device < 0 || device >= kNumDriversMIDI || canal < 0 || canal > 15) return nullptr;
    return &estadomidi[canal + 16 * device];
}
