#include "engine/samplefiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "engine/bytes.h"
#include "engine/instrumento.h"
#include "engine/sample.h"

namespace {

// Headers and chunks that may come before a sample's values; a file larger than this plus the
// largest sample the model holds cannot be a sample file we would load.
constexpr size_t kHolguraCabeceras = size_t(64) << 20;

// Reads the first n bytes of a file; false when it cannot be opened or is shorter.
bool LeeInicio(const char* path, uint8_t* destino, size_t n) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    const bool ok = std::fread(destino, 1, n, f) == n;
    std::fclose(f);
    return ok;
}

bool EsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A plausible chunk id: four printable ASCII characters.
bool PareceId(const uint8_t* datos, size_t tam, size_t pos) {
    if (pos > tam || tam - pos < 4) return false;
    for (size_t i = 0; i < 4; i++)
        if (datos[pos + i] < 0x20 || datos[pos + i] > 0x7E) return false;
    return true;
}

// After a chunk of odd size at the unpadded end position fin: whether the pad byte is there.
// A known id at either position decides; then anything that looks like an id; the standard
// padded layout otherwise.
bool PadPresente(const uint8_t* datos, size_t tam, uint64_t fin) {
    if (fin >= tam) return true;
    const size_t f = static_cast<size_t>(fin);
    auto conocido = [&](size_t p) {
        return p <= tam && tam - p >= 4 && (EsId(datos + p, "data") || EsId(datos + p, "fmt "));
    };
    if (conocido(f + 1)) return true;
    if (conocido(f)) return false;
    if (PareceId(datos, tam, f + 1)) return true;
    return !PareceId(datos, tam, f);
}

std::string Mensaje(const char* formato, unsigned long long a, unsigned long long b = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, formato, a, b);
    return buf;
}

// Raw signed 8-bit values, shared by the SMP and IFF loaders.
C_Sample* CargaCruda(const uint8_t* datos, size_t tam, std::string& error) {
    error.clear();
    if (tam > kMaxValoresSample) {
        error = Mensaje("The file is too large for a sample (%llu bytes, at most %llu)", tam, kMaxValoresSample);
        return nullptr;
    }
    const uint32_t n = static_cast<uint32_t>(tam);
    std::unique_ptr<float[]> valores(new (std::nothrow) float[n ? n : 1]);
    if (!valores) {
        error = "Not enough memory for the sample";
        return nullptr;
    }
    for (uint32_t i = 0; i < n; i++) valores[i] = static_cast<float>(static_cast<int8_t>(datos[i])) * 256.0f;
    auto sample = std::make_unique<C_Sample>();
    if (!sample->PonMuestra(valores.release(), n, 1, true)) {
        error = "Not enough memory for the sample";
        return nullptr;
    }
    return sample.release();
}

C_Sample* CargaCrudaDeFichero(const char* path, std::string& error) {
    std::vector<uint8_t> datos;
    error.clear();
    if (!LeeFicheroEntero(path, datos, kMaxValoresSample)) {
        error = "The file cannot be read, or is too large for a sample";
        return nullptr;
    }
    return CargaCruda(datos.data(), datos.size(), error);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// XI instruments

bool C_LoaderXI::Is(const char* path) {
    uint8_t cabecera[20];
    return LeeInicio(path, cabecera, sizeof cabecera) && std::memcmp(cabecera, "Extended Instrument:", 20) == 0;
}

C_Instrumento* C_LoaderXI::Load(const char* path) {
    std::vector<uint8_t> datos;
    error.clear();
    // A 16-sample instrument of the largest samples the model holds, and nothing more.
    const size_t maximo = kTamCabeceraXI + size_t(kMaxSamplesInstrumento) * 2 * kMaxValoresSample + kHolguraCabeceras;
    if (!LeeFicheroEntero(path, datos, maximo)) {
        error = "The instrument file cannot be read";
        return nullptr;
    }
    return CargaDeMemoria(datos.data(), datos.size());
}

C_Instrumento* C_LoaderXI::CargaDeMemoria(const uint8_t* datos, size_t tam) {
    error.clear();
    if (!datos || tam < kTamCabeceraXI) {
        error = Mensaje("The XI file is truncated: %llu bytes, the header alone has %llu", datos ? tam : 0, kTamCabeceraXI);
        return nullptr;
    }
    CLectorBytes l(datos, tam);
    auto ins = std::make_unique<C_Instrumento>();

    char nombre[23];
    l.Ve(21);
    l.Texto(nombre, sizeof nombre, 22);
    ins->PonNombre(nombre);

    l.Ve(66);
    for (int nota = 0; nota < 96; nota++) ins->PonSampleNum(static_cast<uint8_t>(nota), l.U8());

    PuntoEnv puntos[2][kMaxPuntosEnv];
    for (auto& env : puntos)
        for (PuntoEnv& p : env) {
            p.x = l.U16();
            p.y = l.U16();
        }
    const uint8_t numpuntos[2] = {l.U8(), l.U8()};
    uint8_t sustain[2], loopini[2], loopfin[2];
    for (int e = 0; e < 2; e++) {
        sustain[e] = l.U8();
        loopini[e] = l.U8();
        loopfin[e] = l.U8();
    }
    const uint8_t tipo[2] = {l.U8(), l.U8()};
    const int tipos[2] = {ENV_VOLUMEN, ENV_PAN};
    for (int e = 0; e < 2; e++) {
        C_Enveloppe* env = ins->DameEnvelope(tipos[e], 0);
        if (!env) continue;
        env->PonActivo(tipo[e] & 1);
        env->PonSustainActivo((tipo[e] >> 1) & 1);
        env->PonLoopActivo((tipo[e] >> 2) & 1);
        env->PonNumPuntos(numpuntos[e]);
        for (int i = 0; i < kMaxPuntosEnv; i++) env->PonPunto(i, puntos[e][i].x, puntos[e][i].y);
        env->PonPuntoSustain(sustain[e]);
        env->PonPuntoIniLoop(loopini[e]);
        env->PonPuntoFinLoop(loopfin[e]);
    }

    l.Ve(272);
    ins->PonFadeOut(l.U16());
    l.Ve(296);
    const uint32_t declarados = l.U16();

    // Every header comes before any data: a count the file has no room for is not an
    // instrument we can place data for.
    const uint64_t finCabeceras = kTamCabeceraXI + uint64_t(declarados) * kTamCabeceraSampleXI;
    if (finCabeceras > tam) {
        error = Mensaje("The XI file is truncated: it declares %llu samples but ends inside their headers (%llu bytes)", declarados, tam);
        return nullptr;
    }

    struct Cabecera {
        uint32_t longitud;  // bytes
        bool bits16;
    };
    std::vector<Cabecera> cabeceras;
    const uint32_t usados = std::min<uint32_t>(declarados, kMaxSamplesInstrumento);
    for (uint32_t i = 0; i < usados; i++) {
        l.Ve(kTamCabeceraXI + size_t(i) * kTamCabeceraSampleXI);
        const uint32_t longitud = l.U32();
        const uint64_t ini = l.U32();
        const uint64_t largo = l.U32();
        const uint8_t volumen = l.U8();
        const int8_t finetune = l.I8();
        const uint8_t tiposample = l.U8();
        const uint8_t pan = l.U8();
        const int8_t relnota = l.I8();
        l.U8();
        char nombresample[23];
        l.Texto(nombresample, sizeof nombresample, 22);

        const bool bits16 = (tiposample & 0x10) != 0;
        // Loop points stay inside 32 bits; the sample's repair brings them into its data.
        uint64_t fin = ini + largo;
        uint64_t loopi = ini;
        if (bits16) {
            loopi /= 2;
            fin /= 2;
        }
        auto s = std::make_unique<C_Sample>();
        s->PonNombre(nombresample);
        s->PonLoopIni(static_cast<uint32_t>(std::min<uint64_t>(loopi, UINT32_MAX)));
        s->PonLoopFin(static_cast<uint32_t>(std::min<uint64_t>(fin, UINT32_MAX)));
        s->PonRelNota(relnota);
        s->PonFineTune(finetune);
        s->PonVolumen(static_cast<uint8_t>((volumen & 0x7F) * 2));
        s->PonPan(pan);
        const uint8_t lt = tiposample & 3;
        s->PonTipoLoop(lt == 1 ? kLoopNormal : lt == 2 ? kLoopPingPong : kLoopNinguno);
        s->PonBitsOriginales(bits16 ? 16 : 8);
        cabeceras.push_back({longitud, bits16});
        ins->AnyadeSample(s.release());
    }
    if (declarados > usados)
        error = Mensaje("The XI file holds %llu samples; an instrument keeps the first %llu", declarados, usados);

    // Sample data in header order, delta-coded. Lengths are taken only as far as the file
    // holds data for them, so a lying header cannot make us allocate more than the file has.
    size_t pos = static_cast<size_t>(finCabeceras);
    for (uint32_t i = 0; i < usados; i++) {
        const Cabecera& c = cabeceras[i];
        const size_t quedan = tam - pos;
        const size_t bytes = std::min<size_t>(c.longitud, quedan);
        if (bytes < c.longitud && error.empty())
            error = Mensaje("The XI file is truncated: sample %llu is missing %llu bytes of data", i + 1,
                          uint64_t(c.longitud) - bytes);
        const size_t n = c.bits16 ? bytes / 2 : bytes;
        C_Sample* s = ins->DameSample(static_cast<int>(i));
        if (!s) break;
        std::unique_ptr<float[]> valores(new (std::nothrow) float[n ? n : 1]);
        if (!valores) {
            error = "Not enough memory for the instrument's samples";
            return nullptr;
        }
        const uint8_t* p = datos + pos;
        if (c.bits16) {
            int16_t acumulado = 0;
            for (size_t k = 0; k < n; k++) {
                const int16_t delta = static_cast<int16_t>(p[2 * k] | (p[2 * k + 1] << 8));
                acumulado = static_cast<int16_t>(static_cast<uint16_t>(acumulado) + static_cast<uint16_t>(delta));
                valores[k] = static_cast<float>(acumulado);
            }
        } else {
            int8_t acumulado = 0;
            for (size_t k = 0; k < n; k++) {
                acumulado = static_cast<int8_t>(static_cast<uint8_t>(acumulado) + p[k]);
                valores[k] = static_cast<float>(acumulado) * 256.0f;
            }
        }
        if (n > 0 && !s->PonMuestra(valores.release(), static_cast<uint32_t>(n), 1, true)) {
            error = "Not enough memory for the instrument's samples";
            return nullptr;
        }
        pos += bytes;
    }
    return ins.release();
}

// ---------------------------------------------------------------------------------------------
// WAV samples

bool C_LoaderWAV::Is(const char* path) {
    uint8_t cabecera[12];
    return LeeInicio(path, cabecera, sizeof cabecera) && EsId(cabecera, "RIFF") && EsId(cabecera + 8, "WAVE");
}

C_Sample* C_LoaderWAV::Load(const char* path) {
    frecuencia = 0;
    error.clear();
    std::vector<uint8_t> datos;
    if (!LeeFicheroEntero(path, datos, size_t(2) * kMaxValoresSample + kHolguraCabeceras)) {
        error = "The WAV file cannot be read, or is too large for a sample";
        return nullptr;
    }
    return CargaDeMemoria(datos.data(), datos.size());
}

C_Sample* C_LoaderWAV::CargaDeMemoria(const uint8_t* datos, size_t tam) {
    frecuencia = 0;
    error.clear();
    if (!datos) tam = 0;
    if (tam < 12 || !EsId(datos, "RIFF")) {
        error = "Not a WAV file: no RIFF header";
        return nullptr;
    }
    if (!EsId(datos + 8, "WAVE")) {
        error = "Not a WAV file: the RIFF file is not of type WAVE";
        return nullptr;
    }

    // The RIFF size is not used: writers get it wrong often enough, and the chunks themselves
    // end where the file ends.
    bool hayfmt = false;
    uint16_t formato = 0, canales = 0, bits = 0;
    size_t posdatos = 0, tamdatos = 0;
    bool haydatos = false;
    bool datoscortos = false;
    size_t pos = 12;
    while (tam - pos >= 8 && !(haydatos && hayfmt)) {
        const uint8_t* id = datos + pos;
        const uint32_t tamchunk = static_cast<uint32_t>(datos[pos + 4] | (datos[pos + 5] << 8) |
                                                        (datos[pos + 6] << 16) | (uint32_t(datos[pos + 7]) << 24));
        const size_t ini = pos + 8;
        const size_t disponibles = std::min<size_t>(tamchunk, tam - ini);
        if (EsId(id, "fmt ") && !hayfmt) {
            if (disponibles < 16) {
                error = "The WAV format chunk is truncated";
                return nullptr;
            }
            CLectorBytes l(datos + ini, disponibles);
            formato = l.U16();
            canales = l.U16();
            frecuencia = l.U32();
            l.U32();  // byte rate: derived from the rest
            l.U16();  // block align: likewise
            bits = l.U16();
            // The extensible layout names the real format in the first two bytes of its GUID.
            if (formato == 0xFFFE && disponibles >= 40) {
                l.Ve(24);
                formato = l.U16();
            }
            hayfmt = true;
        } else if (EsId(id, "data") && !haydatos) {
            posdatos = ini;
            tamdatos = disponibles;
            datoscortos = disponibles < tamchunk;
            haydatos = true;
        }
        // The next chunk starts after this one, padded to an even size. Some writers leave the
        // pad byte out; then the unpadded position is where the next chunk id is.
        uint64_t siguiente = uint64_t(ini) + tamchunk;
        if ((tamchunk & 1) && PadPresente(datos, tam, siguiente)) siguiente++;
        if (siguiente > tam) break;
        pos = static_cast<size_t>(siguiente);
    }

    if (!hayfmt) {
        error = "The WAV file has no format chunk";
        return nullptr;
    }
    if (formato != 1) {
        error = Mensaje("The WAV file is compressed (format %llu); only PCM WAV files can be loaded", formato);
        return nullptr;
    }
    if (!haydatos) {
        error = "The WAV file has no data chunk";
        return nullptr;
    }
    if (canales != 1 && canales != 2) {
        error = Mensaje("The WAV file has %llu channels; only mono and stereo can be loaded", canales);
        return nullptr;
    }
    if (bits != 8 && bits != 16) {
        error = Mensaje("The WAV file has %llu bits per value; only 8 and 16 can be loaded", bits);
        return nullptr;
    }

    const size_t bytesframe = size_t(canales) * (bits / 8);
    const size_t frames = tamdatos / bytesframe;
    const uint64_t n = uint64_t(frames) * canales;
    if (n > kMaxValoresSample) {
        error = Mensaje("The WAV file is too long for a sample (%llu values, at most %llu)", n, kMaxValoresSample);
        return nullptr;
    }
    if (datoscortos) error = "The WAV file is truncated: its data chunk is shorter than declared";

    std::unique_ptr<float[]> valores(new (std::nothrow) float[n ? n : 1]);
    if (!valores) {
        error = "Not enough memory for the sample";
        return nullptr;
    }
    const uint8_t* p = datos + posdatos;
    if (bits == 8) {
        for (uint64_t i = 0; i < n; i++) valores[i] = (static_cast<float>(p[i]) - 128.0f) * 256.0f;
    } else {
        for (uint64_t i = 0; i < n; i++)
            valores[i] = static_cast<float>(static_cast<int16_t>(p[2 * i] | (p[2 * i + 1] << 8)));
    }
    auto sample = std::make_unique<C_Sample>();
    if (!sample->PonMuestra(valores.release(), static_cast<uint32_t>(n), static_cast<uint8_t>(canales), true)) {
        error = "Not enough memory for the sample";
        return nullptr;
    }
    sample->PonBitsOriginales(static_cast<uint8_t>(bits));
    return sample.release();
}

// ---------------------------------------------------------------------------------------------
// Raw and IFF samples

bool C_LoaderSMP::Is(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

C_Sample* C_LoaderSMP::Load(const char* path) { return CargaCrudaDeFichero(path, error); }

C_Sample* C_LoaderSMP::CargaDeMemoria(const uint8_t* datos, size_t tam) {
    return CargaCruda(datos, datos ? tam : 0, error);
}

bool C_LoaderIFF::Is(const char*) { return false; }

C_Sample* C_LoaderIFF::Load(const char* path) { return CargaCrudaDeFichero(path, error); }

// ---------------------------------------------------------------------------------------------
// Tuning and rate

bool AfinacionDeFrecuencia(int rate, int8_t& relnota, int8_t& finetune) {
    if (rate <= 0) return false;
    const float periodo = 4608.0f - 768.0f * std::log2(static_cast<float>(rate) / 8363.0f);
    const float sobre = 7680.0f - periodo;
    const int n = static_cast<int>(sobre / 64.0f);
    const int rel = n - 48;
    // Rates no note can reach stop at the ends of the range instead of wrapping round.
    if (rel > INT8_MAX) {
        relnota = INT8_MAX;
        finetune = INT8_MAX;
    } else if (rel < INT8_MIN) {
        relnota = INT8_MIN;
        finetune = INT8_MIN;
    } else {
        relnota = static_cast<int8_t>(rel);
        finetune = static_cast<int8_t>(std::clamp(static_cast<int>(2.0f * (sobre - 64.0f * static_cast<float>(n))),
                                                  int(INT8_MIN), int(INT8_MAX)));
    }
    return true;
}

uint32_t CSampleSaver::FrecuenciaDeAfinacion(int8_t relnota, int8_t finetune) {
    // Period units above the period of 8363 Hz.
    const double unidades = relnota * 64.0 + finetune / 2.0;
    const double exacta = 8363.0 * std::exp2(unidades / 768.0);
    // The tuning a rate is read back as is cut toward note 48's period, so the whole Hz is
    // taken on that side of the exact rate: loading the file back gives the same tuning, and
    // saving and loading over and over does not drift.
    const double r = unidades >= -3072.0 ? std::ceil(exacta) : std::floor(exacta);
    // The byte rate (4 x rate for stereo) must fit its 32-bit field.
    return static_cast<uint32_t>(std::clamp(r, 1.0, double(UINT32_MAX / 4)));
}

// ---------------------------------------------------------------------------------------------
// WAV sample writer

bool CSampleSaver::Construye(C_Sample* s, std::vector<uint8_t>& salida) {
    salida.clear();
    sample = s;
    const float* v = s ? s->DameMuestra() : nullptr;
    const uint32_t n = v ? s->DameTamMuestra() : 0;
    if (n == 0) return false;
    const uint16_t canales = s->DameMonoStereo() == 2 ? 2 : 1;
    const uint32_t frames = n / canales;
    const uint64_t datos = uint64_t(frames) * canales * 2;
    if (datos + 36 > UINT32_MAX) return false;

    bits = 16;
    tamfmt = 16;
    frecuencia = FrecuenciaDeAfinacion(s->DameRelNota(), s->DameFineTune());
    tamdatos = static_cast<uint32_t>(datos);
    tamriff = 36 + tamdatos;
    const uint16_t alineado = static_cast<uint16_t>(2 * canales);

    CEscritorBytes w;
    w.Datos().reserve(static_cast<size_t>(datos) + 44);
    w.Bytes("RIFF", 4);
    w.U32(tamriff);
    w.Bytes("WAVE", 4);
    w.Bytes("fmt ", 4);
    w.U32(tamfmt);
    w.U16(1);
    w.U16(canales);
    w.U32(frecuencia);
    w.U32(frecuencia * alineado);
    w.U16(alineado);
    w.U16(bits);
    w.Bytes("data", 4);
    w.U32(tamdatos);
    const uint32_t total = frames * canales;
    for (uint32_t i = 0; i < total; i++) {
        const float x = v[i];
        const long r = x == x ? std::lround(std::clamp(x, -32768.0f, 32767.0f)) : 0;
        w.I16(static_cast<int16_t>(r));
    }
    salida = std::move(w.Datos());
    return true;
}

unsigned CSampleSaver::Save(const char* path, C_Sample* s) {
    std::vector<uint8_t> fichero;
    if (!path || !*path || !Construye(s, fichero)) return 1;
    return GuardaFicheroSeguro(path, fichero) ? 0 : 1;
}
