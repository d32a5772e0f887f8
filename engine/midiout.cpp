// The mixer's MIDI side: notes of MIDI instruments into the output drivers or the song's synths,
// the cache of what each (device, channel) was last sent, pattern effects as controllers, and the
// machine callbacks that nobody calls.

#include <algorithm>
#include <cstring>

#include "engine/cancion.h"
#include "engine/midicallbacks.h"
#include "engine/midiout_synth.h"
#include "engine/mixer.h"
#include "engine/sndplayer.h"
#include "platform/log.h"
#include "platform/midi.h"
#include "plugins/host/plugin.h"

namespace {

constexpr int kPrimerSynth = 128;  // devices 128..255 are the song's synth slots
constexpr int kNumDevicesDriver = 128;
constexpr uint8_t kCanalMIDIMaximo = 15;
constexpr uint8_t kDatoMIDIMaximo = 127;
constexpr uint8_t kSinControlador = 255;
constexpr uint16_t kNoEnviar = 0xFFFF;
constexpr uint8_t kControladorVolumen = 7;
constexpr uint8_t kControladorBalance = 8;
constexpr uint8_t kControladorBancoAlto = 0;
constexpr uint8_t kControladorBancoBajo = 32;
constexpr uint8_t kVolumenCeldaMaximo = 128;  // above: the cell has no volume

// A MIDI data byte has seven bits; a larger value (from a file, a transpose or a pattern
// parameter) would be read by the device as a status byte.
uint8_t Dato(int v) { return static_cast<uint8_t>(std::clamp(v, 0, static_cast<int>(kDatoMIDIMaximo))); }

uint8_t CanalMIDI(int canal) { return static_cast<uint8_t>(std::clamp(canal, 0, static_cast<int>(kCanalMIDIMaximo))); }

}  // namespace

TNotaMIDI::TNotaMIDI() { std::memset(controladores, kSinControlador, sizeof controladores); }

// ---------------------------------------------------------------------------------------------
// Devices

C_DrvMIDIOut* C_Mixer::GetMidiOutDrv(int device) {
    if (device < 0 || device >= kNumDriversMIDI) return nullptr;
    if (device < kPrimerSynth) return midiout[device];
    C_Cancion* cancion = DameCancion();
    CSynth* synth = cancion ? cancion->DameSynth(device - kPrimerSynth) : nullptr;
    if (!synth) return nullptr;
    // The adapter is part of its synth: one that the synth never bound still plays that synth.
    C_DrvMIDIOutSynth* adaptador = synth->DameMIDIOut();
    if (!adaptador->DameSynth()) adaptador->Init(synth);
    return adaptador;
}

CDrvMidiIn* C_Mixer::GetMidiInDrv(int device) {
    return device >= 0 && device < kNumDriversMIDI ? midiin[device] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Notes

void C_Mixer::PlayMidiOutNote(uint8_t voz, uint8_t device, uint8_t nota, uint8_t canal, uint8_t velocidad,
                              uint8_t programa, uint8_t instrumento, uint32_t tiempo,
                              const uint8_t* controladores, uint16_t volumen, uint16_t balance, uint16_t banco) {
    if (voz >= kNumVoces) return;
    C_DrvMIDIOut* drv = GetMidiOutDrv(device);
    if (!drv) return;
    canal = CanalMIDI(canal);
    nota = Dato(nota);
    velocidad = Dato(velocidad);
    TNotaMIDI& n = notasmidi[voz];

    // The channel's previous note ends where it was sent, if that device is still there (a synth
    // slot may have been emptied meanwhile).
    if (n.sonando)
        if (C_DrvMIDIOut* anterior = GetMidiOutDrv(n.device)) anterior->StopNoteInTail(n.nota, n.canal, tiempo);

    n.sonando = 1;
    n.nota = nota;
    n.canal = canal;
    n.velocidad = velocidad;
    n.device = device;
    if (C_CanalMixer* v = DameCanal(voz)) {
        v->relnota = 0;
        v->instrumento = instrumento;
        v->instrumentomute = instrumento;
    }

    // device < 256 and canal < 16: always inside the 4096 entries.
    TEstadoMIDI& e = estadomidi[canal + 16 * device];
    if (banco != kNoEnviar && banco != e.banco) {
        drv->SetControllerInTail(canal, kControladorBancoBajo, Dato(banco & 0xFF), tiempo);
        drv->SetControllerInTail(canal, kControladorBancoAlto, Dato(banco >> 8), tiempo);
        e.banco = banco;
    }
    if (programa != e.programa) {
        drv->SetProgramInTail(canal, Dato(programa), tiempo);
        e.programa = programa;
    }
    if (volumen != kNoEnviar && volumen != e.volumen) {
        drv->SetControllerInTail(canal, kControladorVolumen, Dato(volumen & 0xFF), tiempo);
        e.volumen = volumen;
    }
    if (balance != kNoEnviar && balance != e.balance) {
        drv->SetControllerInTail(canal, kControladorBalance, Dato(balance & 0xFF), tiempo);
        e.balance = balance;
    }

    drv->PlayNoteInTail(nota, canal, velocidad, tiempo);
    if (controladores)
        std::memcpy(n.controladores, controladores, sizeof n.controladores);
    else
        std::memset(n.controladores, kSinControlador, sizeof n.controladores);
}

void C_Mixer::StopMidiOutNote(uint8_t voz, uint32_t tiempo) {
    if (voz >= kNumVoces) return;
    TNotaMIDI& n = notasmidi[voz];
    if (!n.sonando) return;
    // A note whose device went away (an emptied synth slot) can no longer be reached; it is
    // forgotten, so that a later note on the channel does not address whatever fills the slot.
    if (C_DrvMIDIOut* drv = GetMidiOutDrv(n.device)) drv->StopNoteInTail(n.nota, n.canal, tiempo);
    n.sonando = 0;
    if (C_CanalMixer* v = DameCanal(voz)) v->teclapulsada = 0;
}

bool C_Mixer::CanalAplicaControladorMidi(int voz, uint8_t efecto, uint8_t parametro, uint32_t tiempo) {
    if (efecto > 15 || voz < 0 || voz >= kNumVoces) return false;
    const TNotaMIDI& n = notasmidi[voz];
    if (!n.sonando || n.controladores[efecto] == kSinControlador) return false;
    // A device that went away (an emptied synth slot) is not reached; the command then runs
    // as a normal effect.
    C_DrvMIDIOut* drv = GetMidiOutDrv(n.device);
    if (!drv) return false;
    drv->SetControllerInTail(n.canal, Dato(n.controladores[efecto]), Dato(parametro), tiempo);
    return true;
}

const TNotaMIDI* C_Mixer::DameNotaMIDI(int ch) const {
    return ch >= 0 && ch < kNumVoces ? &notasmidi[ch] : nullptr;
}

TEstadoMIDI* C_Mixer::DameEstadoMIDI(int device, int canal) {
    if (device < 0 || device >= kNumDriversMIDI || canal < 0 || canal > kCanalMIDIMaximo) return nullptr;
    return &estadomidi[canal + 16 * device];
}

// ---------------------------------------------------------------------------------------------
// Device management: only real drivers (0..127) have a delay, a clock and a name.

int C_Mixer::GetDelayMIDI(int device) {
    C_DrvMIDIOut* d = device >= 0 && device < kNumDevicesDriver ? midiout[device] : nullptr;
    return d ? static_cast<int>(d->GetDelay()) : 0;
}

void C_Mixer::SetDelayMIDI(int device, int ms) {
    C_DrvMIDIOut* d = device >= 0 && device < kNumDevicesDriver ? midiout[device] : nullptr;
    if (d) d->SetDelay(ms > 0 ? static_cast<uint32_t>(ms) : 0u);
}

uint32_t C_Mixer::GetLastSendMIDIOut(int device) {
    C_DrvMIDIOut* d = device >= 0 && device < kNumDevicesDriver ? midiout[device] : nullptr;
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

// ---------------------------------------------------------------------------------------------
// The replayer's side of a note on: what a MIDI instrument sends for a note it plays.

void C_SndPlayer::EnviaNotaMIDI(int instrumento, uint8_t nota, uint8_t volumen, int voz, uint32_t ahora) {
    if (!cancion || voz < 0 || voz >= kNumVoces) return;
    C_Instrumento* ins = cancion->DameInstrumento(instrumento);
    if (!ins || !ins->midi.on) return;
    const C_InstrMIDI& midi = ins->midi;
    const C_Sample* sample = ins->DameSample(ins->DameSampleNum(nota));

    // Without a sample the instrument's transpose has nothing to follow.
    int notamidi = nota + midi.transpose;
    if (sample) notamidi += sample->DameRelNota() + ins->transpose;

    // The instrument's velocity setting goes out as the channel volume; the note carries the
    // cell's volume, or the sample's when the cell has none.
    int velocidad;
    if (volumen <= kVolumenCeldaMaximo)
        velocidad = volumen;
    else
        velocidad = sample ? sample->DameVolumen() : kDatoMIDIMaximo;

    const int synth = std::min<int>(midi.synth, kMaxSynths - 1);
    const int device = ins->synthdevice ? kPrimerSynth + synth : midi.device;
    mixer.PlayMidiOutNote(static_cast<uint8_t>(voz), static_cast<uint8_t>(device), Dato(notamidi),
                          CanalMIDI(midi.canal), Dato(velocidad), midi.programa, static_cast<uint8_t>(instrumento),
                          ahora, midi.controladores, midi.velocidadset ? midi.velocidad : kNoEnviar,
                          midi.panset ? midi.pan : kNoEnviar, midi.bancoset ? midi.banco : kNoEnviar);
}

// ---------------------------------------------------------------------------------------------
// Machine callbacks: nothing hands them to a plug-in, so each call is worth a warning.

void CMachineDataInput::Read(void*, int) { Log.print("WARNING: llamada CMDI::Read\n"); }

const void* CMICallbacks::GetWave(int) {
    Log.print("WARNING: llamada GetWave\n");
    return nullptr;
}

const void* CMICallbacks::GetWaveLevel(int, int) {
    Log.print("WARNING: llamada GetWaveLevel\n");
    return nullptr;
}

void CMICallbacks::MessageBox(const char*) { Log.print("WARNING: llamada MessageBox\n"); }

void CMICallbacks::Lock() { Log.print("WARNING: llamada Lock\n"); }

void CMICallbacks::Unlock() { Log.print("WARNING: llamada UnLock\n"); }

int CMICallbacks::GetWritePos() {
    Log.print("WARNING: llamada GetWritePos\n");
    return 0;
}

int CMICallbacks::GetPlayPos() {
    Log.print("WARNING: llamada GetPlayPos\n");
    return 0;
}

float* CMICallbacks::GetAuxBuffer() {
    Log.print("WARNING: llamada GetAuxBuffer\n");
    return nullptr;
}

void CMICallbacks::ClearAuxBuffer() { Log.print("WARNING: llamada ClearAuxBuffer\n"); }

int CMICallbacks::GetFreeWave() {
    Log.print("WARNING: llamada GetFreeWave\n");
    return 0;
}

bool CMICallbacks::AllocateWave(int, int, const char*) {
    Log.print("WARNING: llamada AllocateWave\n");
    return false;
}

void CMICallbacks::ScheduleEvent(int, uint32_t) { Log.print("WARNING: llamada SchedulleEvent\n"); }

void CMICallbacks::MidiOut(int, uint32_t) { Log.print("WARNING: llamada MidiOut\n"); }

const short* CMICallbacks::GetOscillatorTable(int) {
    Log.print("WARNING: llamada GetOscilatorTable\n");
    return nullptr;
}

int CMICallbacks::GetEnvSize(int, int) {
    Log.print("WARNING: llamada GetEnvSize\n");
    return 0;
}

bool CMICallbacks::GetEnvPoint(int, int, int, uint16_t&, uint16_t&, int&) {
    Log.print("WARNING: llamada GetEnvPoint\n");
    return false;
}

const void* CMICallbacks::GetNearestWaveLevel(int, int) {
    Log.print("WARNING: llamada GetNearestWaveLevel\n");
    return nullptr;
}

void CMICallbacks::SetNumberOfTracks(int) { Log.print("WARNING: llamada SetNumberOfTracks\n"); }

void* CMICallbacks::CreatePattern(const char*, int) {
    Log.print("WARNING: llamada CreatePattern\n");
    return nullptr;
}

void* CMICallbacks::GetPattern(int) {
    Log.print("WARNING: llamada GetPattern\n");
    return nullptr;
}

const char* CMICallbacks::GetPatternName(void*) {
    Log.print("WARNING: llamada GetPatternName\n");
    return nullptr;
}

void CMICallbacks::RenamePattern(const char*, const char*) { Log.print("WARNING: llamada RenamePattern\n"); }

void CMICallbacks::DeletePattern(void*) { Log.print("WARNING: llamada DeletePattern\n"); }

int CMICallbacks::GetPatternData(void*, int, int, int, int) {
    Log.print("WARNING: llamada GetPatternData\n");
    return 0;
}

void CMICallbacks::SetPatternData(void*, int, int, int, int, int) {
    Log.print("WARNING: llamada SetPatternData\n");
}

void* CMICallbacks::CreateSequence() {
    Log.print("WARNING: llamada CreateSequence\n");
    return nullptr;
}

void CMICallbacks::DeleteSequence(void*) { Log.print("WARNING: llamada DeleteSequence\n"); }

int CMICallbacks::GetSequenceData(int) {
    Log.print("WARNING: llamada GetSequenceData\n");
    return 0;
}

void CMICallbacks::SetSequenceData(int, int) { Log.print("WARNING: llamada SetSequenceData\n"); }
