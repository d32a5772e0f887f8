// Writer of the native chunked formats: songs (".vqm") and single instruments (".vqi").
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/bytes.h"

class C_Cancion;
class C_Instrumento;
class C_Sample;
class C_Enveloppe;
class CSynth;
class CEffect;

// Version number the writer stamps into the header and info chunks.
constexpr uint32_t kVersionEscritorM3 = 7600;

class CM3Saver {
public:
    // Writes the song file to path through a temporary file in the same folder, so the old file
    // survives any failure. 0 on success, 1 when the song is missing or any write fails.
    unsigned Save(const char* path, C_Cancion* song);
    // Writes the song file to an open binary file. 0 on success, 1 when the song or the file is
    // missing or a write or the flush fails. The file stays open.
    unsigned Save(FILE* file, C_Cancion* song);
    // Writes an instrument file through a temporary file. 1 when the instrument is missing or the
    // file cannot be written completely, else 0.
    unsigned SaveOnlyInstrument(const char* path, C_Instrumento* instrument);

    // The bytes of a song file and of an instrument file, built in memory. An empty vector for a
    // null song or instrument.
    static std::vector<uint8_t> ImagenCancion(C_Cancion* song);
    static std::vector<uint8_t> ImagenInstrumento(C_Instrumento* instrument);

    // Appends a string (its bytes and a NUL; null is a lone NUL) and returns the bytes written.
    size_t SaveStr(const char* texto);

private:
    // A chunk header with its length left open; Cierra patches it once the body is complete.
    size_t Abre(uint32_t id);
    void Cierra(size_t poslongitud);
    size_t AbreW(uint16_t id);
    void CierraW(size_t poslongitud);
    void FinLista();

    void GrabaCancion(C_Cancion* song);
    void GrabaInfo(C_Cancion* song);
    void GrabaPatrones(C_Cancion* song);
    void GrabaCanal(C_Cancion* song, int patron, int canal);
    void GrabaCelda(uint8_t efecto, uint8_t nota, uint8_t instrumento, uint16_t volumen, uint8_t parametro);
    void GrabaInstrumentos(C_Cancion* song);
    // Instrument body of version 4 (songs) or 3 (instrument files).
    void GrabaCuerpoInstrumento(C_Instrumento* ins, int version);
    void GrabaSubchunksInstrumento(C_Instrumento* ins);
    void GrabaSample(const C_Sample* sample, int slot);
    void GrabaEnvelope(const C_Enveloppe* env, int indice, int tipo);
    void GrabaSynthInstrumento(CSynth* synth);
    void GrabaEfectos(C_Cancion* song);
    void GrabaMixer(C_Cancion* song);
    void GrabaSynths(C_Cancion* song);

    CEscritorBytes out;
};
