/*
 * Provides Linux versions of the MIDI, CPU meter and window services, made by the factories near
 * the end. The input class keeps a ring whose indexes are atomic, while the output class keeps a
 * plain circular table of timed messages. SendTailMessages only marks due entries free, so the
 * table's state can be inspected although no message leaves it.
 */
#include "platform/sdl/linux_stubs.h"

#include <SDL/SDL.h>

#include <new>

// ---------------------------------------------------------------------------------------------
// CDrvMidiInLinux

int CDrvMidiInLinux::GetMsg(uint32_t* mensaje) {
    if (!mensaje) return 0;
    const int l = lectura.load(std::memory_order_relaxed);
    if (l == escritura.load(std::memory_order_acquire)) return 0;
    *mensaje = ring[l];
    lectura.store((l + 2) % kPalabras, std::memory_order_release);
    return 1;
}

void CDrvMidiInLinux::AddMsg(uint32_t mensaje) {
    const int e = escritura.load(std::memory_order_relaxed);
    const int siguiente = (e + 2) % kPalabras;
    if (siguiente == lectura.load(std::memory_order_acquire)) return;
    ring[e] = mensaje;
    // The ring words are plain integers, so this release, paired with the acquire in GetMsg, is
    // what makes the new word visible before the index that announces it.
    escritura.store(siguiente, std::memory_order_release);
}

// The remainder of a negative number is negative in C++, hence the correction: 511 gives 0, and -5
// gives -4, then 508.
int CDrvMidiInLinux::GetValueClipped(int indice) {
    const int v = (indice + 1) % kPalabras;
    return v < 0 ? v + kPalabras : v;
}

// ---------------------------------------------------------------------------------------------
// C_DrvMIDIOutLinux

void C_DrvMIDIOutLinux::Encola(uint32_t mensaje, uint32_t tiempo) {
    // A full tail overwrites its oldest slot.
    Entrada& e = cola[escritura / 2];
    e.mensaje = mensaje;
    e.tiempo = tiempo;
    // The index counts words, two to an entry, so it wraps at 4096: after 4094 comes 0, while
    // Encola's division by two picks the entry.
    escritura = (escritura + 2) % (kEntradas * 2);
}

void C_DrvMIDIOutLinux::PlayNoteInTail(uint8_t note, uint8_t channel, uint8_t velocity, uint32_t time) {
    Encola((0x90u | channel) | (uint32_t(note) << 8) | (uint32_t(velocity) << 16), time);
}

void C_DrvMIDIOutLinux::StopNoteInTail(uint8_t note, uint8_t channel, uint32_t time) {
    // The third byte stays zero, as a note-off carries no velocity here: note 60 on channel 2
    // gives 0x3C82.
    Encola((0x80u | channel) | (uint32_t(note) << 8), time);
}

void C_DrvMIDIOutLinux::SetProgramInTail(uint8_t channel, uint8_t program, uint32_t time) {
    Encola((0xC0u | channel) | (uint32_t(program) << 8), time);
}

void C_DrvMIDIOutLinux::SetControllerInTail(uint8_t channel, uint8_t controller, uint8_t value, uint32_t time) {
    Encola((0xB0u | channel) | (uint32_t(controller) << 8) | (uint32_t(value) << 16), time);
}

void C_DrvMIDIOutLinux::SendTailMessages(uint32_t now) {
    // Nothing is due before the delay has passed: now - delay must not wrap below zero.
    if (now < retardo) return;
    // At 1000 with a delay of 200, entries due at 800 or earlier are freed. Table order does not
    // matter, since nothing is sent.
    const uint32_t limite = now - retardo;
    for (Entrada& e : cola)
        if (e.tiempo != kLibre && e.tiempo <= limite) e.tiempo = kLibre;
}

uint32_t C_DrvMIDIOutLinux::DameMensaje(int i) const {
    if (i < 0 || i >= kEntradas) return kLibre;
    // Freeing an entry resets only its time, so this still answers the old message until the slot
    // is written again; DameTiempo tells whether it is waiting.
    return cola[i].mensaje;
}

uint32_t C_DrvMIDIOutLinux::DameTiempo(int i) const {
    if (i < 0 || i >= kEntradas) return kLibre;
    return cola[i].tiempo;
}

int C_DrvMIDIOutLinux::DamePendientes() const {
    int n = 0;
    for (const Entrada& e : cola)
        if (e.tiempo != kLibre) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Factories

CDrvMidiIn* CreateDrvMidiIn() { return new (std::nothrow) CDrvMidiInLinux; }
// Like the other factories, answers null when memory runs out instead of throwing, so the caller
// must test the result.
C_DrvMIDIOut* CreateDrvMidiOut() { return new (std::nothrow) C_DrvMIDIOutLinux; }
unsigned int GetNumMidiInDevices() { return 0; }
unsigned int GetNumMidiOutDevices() { return 0; }
CCPUScan* CreateCPUSCan() { return new (std::nothrow) CCPUScanLinux; }
CMyWindow* CreateMyWindow() { return new (std::nothrow) CMyWindowLinux; }

void CMyWindowLinux::Init(void*, int, void*, const char* titulo, const char*) {
    // The second argument is the icon's name. A null title leaves the caption as it was.
    if (titulo) SDL_WM_SetCaption(titulo, titulo);
}
