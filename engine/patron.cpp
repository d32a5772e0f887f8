/*
 * Holds a pattern as a fixed set of tracks, each owning a heap array of cells, and lets callers
 * resize, stretch, copy, clear and sanitise them. Pattern calls loop over the tracks, which in
 * turn work on their cells. A track changes length by filling a new array and swapping it in, so
 * cell pointers fetched earlier dangle afterwards.
 */
#include "engine/patron.h"

#include <algorithm>

void C_PosTrack::Borra() {
    nota = kNotaVacia;
    instrumento = 0;
    volumen = kVolumenVacio;
    efecto = 0;
    parametro = 0;
}

void C_PosTrack::CopiaA(C_PosTrack* destino) const {
    if (destino) *destino = *this;
}

bool C_PosTrack::EstaVacia() const {
    // A leftover parameter makes the cell count as filled, even when the effect is 0.
    return nota == kNotaVacia && instrumento == 0 && volumen == kVolumenVacio && efecto == 0 &&
           parametro == 0;
}

void C_PosTrack::Revisar() {
    // Instrument numbers index the song's 128 slots and notes index period tables; an effect
    // number indexes the instrument's remap table. Anything else a file may hold is harmless.
    if (instrumento > kInstrumentoMaximo) instrumento = 0;
    if (nota > kNotaMaxima && nota != kNotaVacia && nota != kNotaKeyOff) nota = kNotaVacia;
    if (efecto > kEfectoMaximo) {
        efecto = 0;
        parametro = 0;
    }
}

C_Canal::~C_Canal() { delete[] posiciones; }

// Takes ownership of the new array, which must come from new[] and hold n cells. The old cells die
// here, so callers copy what they need first.
void C_Canal::Reemplaza(C_PosTrack* nuevas, int n) {
    delete[] posiciones;
    posiciones = nuevas;
    numlineas = n;
}

void C_Canal::PonNumLineas(int n) {
    if (n < 1 || n > kMaxLineasPatron) return;
    C_PosTrack* nuevas = new C_PosTrack[n];
    const int comunes = std::min(numlineas, n);
    for (int i = 0; i < comunes; i++) nuevas[i] = posiciones[i];
    Reemplaza(nuevas, n);
}

void C_Canal::Borra() {
    for (int i = 0; i < numlineas; i++) posiciones[i].Borra();
}

// Neither track changes length: lines of a longer destination beyond the source's end keep their
// old cells.
void C_Canal::CopiaA(C_Canal* destino) const {
    if (!destino || destino == this) return;
    const int comunes = std::min(numlineas, destino->numlineas);
    for (int i = 0; i < comunes; i++) destino->posiciones[i] = posiciones[i];
}

void C_Canal::Expande() {
    if (!posiciones || numlineas * 2 > kMaxLineasPatron) return;
    const int n = numlineas * 2;
    C_PosTrack* nuevas = new C_PosTrack[n];
    for (int i = 0; i < numlineas; i++) nuevas[i * 2] = posiciones[i];
    Reemplaza(nuevas, n);
}

void C_Canal::DesExpande() {
    if (!posiciones || numlineas / 2 < 1) return;
    const int n = numlineas / 2;
    C_PosTrack* nuevas = new C_PosTrack[n];
    for (int i = 0; i < n; i++) nuevas[i] = posiciones[i * 2];
    Reemplaza(nuevas, n);
}

C_PosTrack* C_Canal::DamePosTrack(int linea) {
    if (linea < 0 || linea >= numlineas) return nullptr;
    return &posiciones[linea];
}

const C_PosTrack* C_Canal::DamePosTrack(int linea) const {
    if (linea < 0 || linea >= numlineas) return nullptr;
    return &posiciones[linea];
}

C_Patron::C_Patron() {
    canales = new C_Canal[kCanalesPatron];
    for (int c = 0; c < kCanalesPatron; c++) canales[c].PonNumLineas(numlineas);
}

C_Patron::~C_Patron() { delete[] canales; }

// The requested count is ignored: the full set of tracks is rebuilt with default cells at the
// current length, discarding the pattern's contents.
void C_Patron::PonNumCanales(int) {
    C_Canal* nuevos = new C_Canal[kCanalesPatron];
    for (int c = 0; c < kCanalesPatron; c++) nuevos[c].PonNumLineas(numlineas);
    delete[] canales;
    canales = nuevos;
    numcanales = kCanalesPatron;
}

void C_Patron::PonNumLineas(int n) {
    // Tracks refuse these lengths, so the pattern must too or its count would disagree with them.
    if (n < 1 || n > kMaxLineasPatron) return;
    for (int c = 0; c < numcanales; c++) canales[c].PonNumLineas(n);
    numlineas = n;
}

void C_Patron::Borra() {
    for (int c = 0; c < numcanales; c++) canales[c].Borra();
}

void C_Patron::CopiaA(C_Patron* destino) const {
    if (!destino || destino == this) return;
    for (int c = 0; c < numcanales && c < destino->numcanales; c++) canales[c].CopiaA(&destino->canales[c]);
}

void C_Patron::Revisar() {
    for (int c = 0; c < numcanales; c++) {
        // The index stays below the track's own line count, so the lookup cannot return null.
        for (int l = 0; l < canales[c].DameNumLineas(); l++) canales[c].DamePosTrack(l)->Revisar();
    }
}

C_Canal* C_Patron::DameCanal(int canal) {
    if (canal < 0 || canal >= numcanales) return nullptr;
    return &canales[canal];
}

const C_Canal* C_Patron::DameCanal(int canal) const {
    if (canal < 0 || canal >= numcanales) return nullptr;
    return &canales[canal];
}

C_PosTrack* C_Patron::DamePosTrack(int canal, int linea) {
    C_Canal* c = DameCanal(canal);
    return c ? c->DamePosTrack(linea) : nullptr;
}
