// Single instruments and samples from files: XI instruments, WAV samples, raw 8-bit data (and
// the IFF loader, which never claims a file and reads raw data), and the WAV sample writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/loaders.h"

class C_Instrumento;
class C_Sample;

// Sizes of the XI layout.
constexpr size_t kTamCabeceraXI = 298;
constexpr size_t kTamCabeceraSampleXI = 40;

// Every loader below also reads from memory (the fuzz targets and the tests use that), and keeps
// a text for the last load: why it failed, or what it had to leave out of an otherwise good
// file. The text is empty after a clean load.

class C_LoaderXI : public C_LoaderInstruments {
public:
    C_Instrumento* Load(const char* path) override;
    bool Is(const char* path) override;

    C_Instrumento* CargaDeMemoria(const uint8_t* datos, size_t tam);
    const char* DameError() const { return error.c_str(); }

private:
    std::string error;
};

class C_LoaderWAV : public C_LoaderSamples {
public:
    C_Sample* Load(const char* path) override;
    bool Is(const char* path) override;
    // The rate of the last file whose format chunk was read; 0 before that.
    int GetFreq() override { return static_cast<int>(frecuencia > 0x7FFFFFFFu ? 0 : frecuencia); }

    C_Sample* CargaDeMemoria(const uint8_t* datos, size_t tam);
    const char* DameError() const { return error.c_str(); }

private:
    uint32_t frecuencia = 0;
    std::string error;
};

// Raw signed 8-bit data: every byte of the file is one value.
class C_LoaderSMP : public C_LoaderSamples {
public:
    C_Sample* Load(const char* path) override;
    bool Is(const char* path) override;

    C_Sample* CargaDeMemoria(const uint8_t* datos, size_t tam);
    const char* DameError() const { return error.c_str(); }

private:
    std::string error;
};

// Exists for the load chain's order but claims no file; asked directly, it reads raw data like
// the SMP loader.
class C_LoaderIFF : public C_LoaderSamples {
public:
    C_Sample* Load(const char* path) override;
    bool Is(const char* path) override;

    const char* DameError() const { return error.c_str(); }

private:
    std::string error;
};

// Writes one sample as a 16-bit PCM WAV file, mono or stereo, at the rate that plays it at its
// own pitch on note 48 (the inverse of the tuning the sample load chain derives from a rate).
class CSampleSaver {
public:
    // 0 on success; 1 without values or when the file cannot be written (the old file, if any,
    // is then left as it was).
    unsigned Save(const char* path, C_Sample* sample);

    // The rate that matches a relative note and finetune, 8363 x 2^((rel x 64 + ft / 2) / 768),
    // in whole Hz on the side that reads back as the same tuning.
    static uint32_t FrecuenciaDeAfinacion(int8_t relnota, int8_t finetune);
    // The whole file in memory; false without values or when it would not fit a WAV file.
    bool Construye(C_Sample* sample, std::vector<uint8_t>& salida);

private:
    C_Sample* sample = nullptr;
    uint32_t tamriff = 0;
    uint32_t tamfmt = 16;
    uint32_t tamdatos = 0;
    uint16_t bits = 16;
    uint32_t frecuencia = 44100;
};

// The tuning a sample recorded at rate Hz needs to sound at its own pitch on note 48. False
// (nothing set) for a rate of 0 or less.
bool AfinacionDeFrecuencia(int rate, int8_t& relnota, int8_t& finetune);
