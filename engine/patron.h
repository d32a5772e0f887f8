// Pattern data: one cell, one track (a column of cells) and one pattern (64 tracks).
#pragma once

#include <cstdint>

// Highest row count a pattern may have: the native format keeps the last row index in one byte.
constexpr int kMaxLineasPatron = 256;
// Every pattern carries this many tracks whatever the song's channel count.
constexpr int kCanalesPatron = 64;

constexpr uint8_t kNotaVacia = 128;
constexpr uint8_t kNotaKeyOff = 129;
constexpr uint8_t kNotaMaxima = 95;  // last note the replayer plays
constexpr uint16_t kVolumenVacio = 129;
constexpr uint8_t kEfectoMaximo = 0x13;
constexpr uint8_t kInstrumentoMaximo = 128;  // cells name instruments 1..128, 0 = none

class C_PosTrack {
public:
    uint8_t nota;
    uint8_t instrumento;
    uint16_t volumen;
    uint8_t efecto;
    uint8_t parametro;

    C_PosTrack() { Borra(); }
    void Borra();
    void CopiaA(C_PosTrack* destino) const;
    bool EstaVacia() const;
    // Brings fields that are used as indexes back into range (see C_Patron::Revisar).
    void Revisar();
};

class C_Canal {
public:
    C_Canal() = default;
    ~C_Canal();
    C_Canal(const C_Canal&) = delete;
    C_Canal& operator=(const C_Canal&) = delete;

    // Resizes to n lines keeping the first min(old, n) cells; n outside 1..256 leaves the track as it is.
    void PonNumLineas(int n);
    int DameNumLineas() const { return numlineas; }
    void Borra();
    void CopiaA(C_Canal* destino) const;
    void Expande();
    void DesExpande();

    // Cell at a line; null outside 0..line count - 1.
    C_PosTrack* DamePosTrack(int linea);
    const C_PosTrack* DamePosTrack(int linea) const;

private:
    C_PosTrack* posiciones = nullptr;
    int numlineas = 0;

    void Reemplaza(C_PosTrack* nuevas, int n);
};

class C_Patron {
public:
    C_Patron();
    ~C_Patron();
    C_Patron(const C_Patron&) = delete;
    C_Patron& operator=(const C_Patron&) = delete;

    // Rebuilds 64 empty tracks of the pattern's length; the argument is ignored.
    void PonNumCanales(int n);
    // n outside 1..256 leaves the pattern as it is.
    void PonNumLineas(int n);
    int DameNumLineas() const { return numlineas; }
    int DameNumCanales() const { return numcanales; }
    void Borra();
    void CopiaA(C_Patron* destino) const;
    // Repairs cells that would index outside the song (instrument, note, effect).
    void Revisar();

    // Track by number; null outside 0..63.
    C_Canal* DameCanal(int canal);
    const C_Canal* DameCanal(int canal) const;
    // Cell of a track at a line; null when either is out of range.
    C_PosTrack* DamePosTrack(int canal, int linea);

private:
    C_Canal* canales = nullptr;
    int numcanales = kCanalesPatron;
    int numlineas = 64;
};
