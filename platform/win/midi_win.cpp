/*
 * Drives MIDI input and output through the function table g_api points to, so the two drivers keep
 * only the handle, the name and the order of calls. Input is pushed: the system calls MidiInProc,
 * which puts each short message in the driver's ring, and the program collects it with GetMsg.
 * Output is pulled: notes, programs and controllers wait in a queue with their time until
 * SendTailMessages sends what is due. The table pointer is shared by every driver, so a handle
 * must be closed through the same table that opened it.
 */
#include "platform/win/midi_win.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstring>
#include <new>

#include "platform/log.h"
#include "platform/system.h"

namespace {

// The handle is received in a local of the real type and then copied out, because a void** cannot
// be passed where the system expects an HMIDIIN*.
unsigned int SisInOpen(void** h, unsigned int device, uintptr_t callback, uintptr_t instancia, uint32_t flags) {
    HMIDIIN hin = nullptr;
    const MMRESULT r = midiInOpen(&hin, device, callback, instancia, flags);
    *h = hin;
    return r;
}
unsigned int SisInStart(void* h) { return midiInStart(static_cast<HMIDIIN>(h)); }
unsigned int SisInStop(void* h) { return midiInStop(static_cast<HMIDIIN>(h)); }
unsigned int SisInReset(void* h) { return midiInReset(static_cast<HMIDIIN>(h)); }
unsigned int SisInClose(void* h) { return midiInClose(static_cast<HMIDIIN>(h)); }
// On failure nombre is left untouched, so the caller must have put an empty string there first. A
// size of 0 writes nothing: size - 1 would wrap round to a huge length.
unsigned int SisInName(unsigned int device, char* nombre, unsigned int size) {
    MIDIINCAPSA caps{};
    const MMRESULT r = midiInGetDevCapsA(device, &caps, sizeof caps);
    if (r == MMSYSERR_NOERROR && size > 0) {
        std::strncpy(nombre, caps.szPname, size - 1);
        // strncpy adds no terminator when the name fills the space it was given.
        nombre[size - 1] = '\0';
    }
    return r;
}
unsigned int SisOutOpen(void** h, unsigned int device) {
    HMIDIOUT hout = nullptr;
    const MMRESULT r = midiOutOpen(&hout, device, 0, 0, CALLBACK_NULL);
    *h = hout;
    return r;
}
unsigned int SisOutShortMsg(void* h, uint32_t m) { return midiOutShortMsg(static_cast<HMIDIOUT>(h), m); }
unsigned int SisOutClose(void* h) { return midiOutClose(static_cast<HMIDIOUT>(h)); }
unsigned int SisOutName(unsigned int device, char* nombre, unsigned int size) {
    MIDIOUTCAPSA caps{};
    const MMRESULT r = midiOutGetDevCapsA(device, &caps, sizeof caps);
    if (r == MMSYSERR_NOERROR && size > 0) {
        std::strncpy(nombre, caps.szPname, size - 1);
        nombre[size - 1] = '\0';
    }
    return r;
}

// The order must follow the fields of MidiWinApi. inStop, inReset and inClose share one type, so
// the compiler would accept them swapped.
const MidiWinApi kSistema = {SisInOpen,  SisInStart,     SisInStop,   SisInReset, SisInClose,
                             SisInName,  SisOutOpen,     SisOutShortMsg, SisOutClose, SisOutName};

// A plain pointer, read at each call without a lock: change it only while no driver is in use.
const MidiWinApi* g_api = &kSistema;

// Device names fit MAXPNAMELEN (32); a little more for safety.
char* NombreDe(unsigned int (*leer)(unsigned int, char*, unsigned int), unsigned int device) {
    // The caller owns the array and frees it with delete[]. Null means there was no memory, and
    // GetName then answers null.
    char* n = new (std::nothrow) char[64];
    if (!n) return nullptr;
    n[0] = '\0';
    if (leer(device, n, 64) != 0) n[0] = '\0';
    return n;
}

}  // namespace

const MidiWinApi& MidiWinApiSistema() { return kSistema; }
// Only the address is kept, so the table must outlive its use here.
void UsaMidiWinApi(const MidiWinApi* api) { g_api = api ? api : &kSistema; }

// ---------------------------------------------------------------------------------------------
// Input

int CDrvMidiInWin::Init(int device) {
    Log.printf("\t\t- Trying to init MIDI In device: %i\n", device);
    // A driver opens one device in its life: a second Init fails and leaves the running device as
    // it was.
    if (abierto) return 1;
    void* h = nullptr;
    // The system keeps this address and hands it back with each message, so the driver must stay
    // where it is until the handle is closed.
    if (g_api->inOpen(&h, static_cast<unsigned int>(device), reinterpret_cast<uintptr_t>(&MidiInProc),
                      reinterpret_cast<uintptr_t>(this), kFlagsApertura) != 0) {
        Log.printf("*ERROR: can't init MIDI In device: %i\n", device);
        return 1;
    }
    if (g_api->inStart(h) != 0) {
        Log.printf("*ERROR: can't start MIDI In device: %i\n", device);
        // Left open it would hold the device until the program ends.
        g_api->inClose(h);
        return 1;
    }
    // Members change only after both open and start have worked, so the destructor never closes a
    // handle that Init has already closed.
    handle = h;
    delete[] nombre;
    nombre = NombreDe(g_api->inName, static_cast<unsigned int>(device));
    Log.printf("\t\t- MIDI In device (%i) initialized\n", device);
    abierto = true;
    return 0;
}

void __stdcall CDrvMidiInWin::MidiInProc(void*, unsigned int mensaje, uintptr_t instancia, uintptr_t p1, uintptr_t) {
    CDrvMidiInWin* d = reinterpret_cast<CDrvMidiInWin*>(instancia);
    if (!d) return;
    switch (mensaje) {
        case MIM_OPEN:
            Log.printf("\t\t- MIDI In: open\n");
            break;
        case MIM_CLOSE:
            Log.printf("\t\t- MIDI In: close\n");
            break;
        case MIM_DATA:
            // The whole message comes packed in p1, status in the low byte: 0x403C90 is a note on
            // (0x90), note 60 (0x3C), velocity 64 (0x40).
            d->ring.Pon(static_cast<uint32_t>(p1));
            d->ultimo.store(::GetTickCount(), std::memory_order_relaxed);
            break;
        default:
            break;
    }
}

CDrvMidiInWin::~CDrvMidiInWin() {
    if (abierto) {
        // The ring is a member and outlives this body, so a callback that arrives before the close
        // still has somewhere to write.
        g_api->inStop(handle);
        g_api->inReset(handle);
        g_api->inClose(handle);
    }
    delete[] nombre;
}

// ---------------------------------------------------------------------------------------------
// Output

int C_DrvMIDIOutWin::Init(unsigned int device) {
    if (abierto) return 1;
    void* h = nullptr;
    if (g_api->outOpen(&h, device) != 0) {
        Log.printf("*ERROR: can't open MIDI Out device: %u\n", device);
        return 1;
    }
    handle = h;
    abierto = true;
    delete[] nombre;
    nombre = NombreDe(g_api->outName, device);
    return 0;
}

void C_DrvMIDIOutWin::PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) {
    cola.Encola(MensajeNotaOn(note, channel, velocity), time);
}

void C_DrvMIDIOutWin::StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) {
    cola.Encola(MensajeNotaOff(note, channel), time);
}

void C_DrvMIDIOutWin::SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) {
    cola.Encola(MensajePrograma(channel, program), time);
}

void C_DrvMIDIOutWin::SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) {
    cola.Encola(MensajeControlador(channel, controller, value), time);
}

// Static so that its address can go to the queue as a plain function; destino is the this pointer
// SendTailMessages passes along. With no open device the message is dropped.
void C_DrvMIDIOutWin::Envia(void* destino, uint32_t mensaje) {
    C_DrvMIDIOutWin* d = static_cast<C_DrvMIDIOutWin*>(destino);
    if (d->abierto) g_api->outShortMsg(d->handle, mensaje);
}

void C_DrvMIDIOutWin::SendTailMessages(uint32_t now) {
    // The time of the last send moves only when the queue reports a positive count; a pass with
    // nothing due leaves it alone.
    if (cola.EnviaVencidos(now, retardo.load(std::memory_order_relaxed), &Envia, this) > 0)
        ultimoenvio.store(System::GetTickCount(), std::memory_order_relaxed);
}

C_DrvMIDIOutWin::~C_DrvMIDIOutWin() {
    if (abierto) g_api->outClose(handle);
    delete[] nombre;
}

// ---------------------------------------------------------------------------------------------
// Factories

CDrvMidiIn* CreateDrvMidiIn() { return new (std::nothrow) CDrvMidiInWin; }
C_DrvMIDIOut* CreateDrvMidiOut() { return new (std::nothrow) C_DrvMIDIOutWin; }
// Both counts ask the system directly, so a table set with UsaMidiWinApi does not change them.
unsigned int GetNumMidiInDevices() { return midiInGetNumDevs(); }
unsigned int GetNumMidiOutDevices() { return midiOutGetNumDevs(); }
