/*
 * Reads a MOD module from memory into a C_Cancion and writes a C_Cancion back out as MOD bytes.
 * Both directions share PeriodosMOD: reading searches it for a note, writing indexes it by note.
 * The reader checks the signature and the pattern size before it builds anything, then goes
 * through cells, sample headers and sample data. The writer emits title, sample headers, orders,
 * signature, patterns and sample data in file order, because a reader finds the later parts from
 * the sizes of the earlier ones.
 */
#include "engine/mod.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/bytes.h"
#include "engine/cancion.h"

// clang-format off
const uint16_t PeriodosMOD[130] = {
    3500, 3500, 3500, 3500, 3500, 3500, 3500, 3500, 3500, 3500, 3500, 3500,
    3424, 3232, 3048, 2880, 2712, 2560, 2416, 2280, 2152, 2032, 1920, 1812,
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    107, 101, 95, 90, 85, 80, 75, 71, 67, 63, 60, 56,
    53, 50, 47, 45, 42, 40, 37, 35, 33, 31, 30, 28,
    // 96..129: no period (the empty note and key-off included)
};
// clang-format on

namespace {

// The offsets depend on each other: a 20-byte title plus 31 headers of 30 bytes ends at 950, the
// 128 orders from 952 end at 1080, and the four signature bytes end at 1084.
constexpr size_t kPosFirma = 1080;
constexpr size_t kTamCabecera = 1084;
constexpr size_t kPosTamOrden = 950;
constexpr size_t kPosOrden = 952;
constexpr int kOrdenesMOD = 128;
constexpr int kFilasMOD = 64;
constexpr size_t kTamCabeceraSample = 30;

bool Digito(uint8_t c) { return c >= '0' && c <= '9'; }

// Missing instruments are skipped without leaving a blank line, so a line's position need not
// match its instrument slot.
void PonComentariosDeNombres(C_Cancion* cancion) {
    std::string texto;
    for (int i = 0; i < kMaxInstrumentos; i++) {
        C_Instrumento* ins = cancion->DameInstrumento(i);
        if (!ins) continue;
        texto += ins->DameNombre();
        texto += '\r';
    }
    char* copia = new char[texto.size() + 1];
    std::memcpy(copia, texto.c_str(), texto.size() + 1);
    cancion->PonComments(copia);
}

// EsMOD has to come first: it guarantees 1084 bytes, which the fixed-offset reads below rely on. A
// null result comes with error set, while avisos collects problems that still leave a usable song.
C_Cancion* Lee(const uint8_t* d, size_t n, std::string& error, std::vector<std::string>& avisos) {
    if (!C_LoaderMOD::EsMOD(d, n)) {
        error = "Not a MOD module";
        return nullptr;
    }
    const int canales = C_LoaderMOD::CanalesFirma(d + kPosFirma);
    if (canales == 0) {
        error = "Unknown MOD signature";
        return nullptr;
    }

    uint8_t orden[kMaxOrdenes] = {};
    std::memcpy(orden, d + kPosOrden, kOrdenesMOD);
    int npatrones = 0;
    // All 128 entries count, even those past the song length, because the sample data starts after
    // the highest pattern named anywhere in the list.
    for (int i = 0; i < kOrdenesMOD; i++) npatrones = std::max(npatrones, orden[i] + 1);
    // Every pattern is in the file: check before making any of them.
    const uint64_t tampatron = static_cast<uint64_t>(kFilasMOD) * canales * 4;
    // For example, 4 channels make 64 x 4 x 4 = 1024 bytes a pattern, so ten patterns end at 1084
    // + 10240 = 11324, where the first sample begins.
    const uint64_t finpatrones = kTamCabecera + tampatron * npatrones;
    if (finpatrones > n) {
        error = FormatoTexto("MOD patterns are cut short (%d patterns of %d channels)", npatrones, canales);
        return nullptr;
    }

    C_Cancion* cancion = new C_Cancion;
    CLectorBytes r(d, n);
    char nombre[21];
    r.Texto(nombre, sizeof nombre, 20);
    cancion->PonNombre(nombre);
    cancion->PonNumCanales(canales);
    cancion->PonBPM(125);
    cancion->PonTempo(6);
    cancion->PonListaOrdenPatrones(orden);
    cancion->PonTamOrdenPatrones(d[kPosTamOrden]);
    cancion->PonRestart(d[kPosTamOrden + 1]);

    const uint8_t* p = d + kTamCabecera;
    for (int i = 0; i < npatrones; i++) {
        C_Patron* patron = new C_Patron;
        patron->PonNumLineas(kFilasMOD);
        for (int fila = 0; fila < kFilasMOD; fila++) {
            // p advances in the loop header, so a cell skipped by the continue below still uses up
            // its four bytes and the next one stays aligned.
            for (int canal = 0; canal < canales; canal++, p += 4) {
                // Channels past the model's 64 tracks have no cell to go to.
                C_PosTrack* c = patron->DamePosTrack(canal, fila);
                if (!c) continue;
                // A cell packs a 12-bit period, an 8-bit instrument split over two high nibbles,
                // an effect and a parameter. Bytes 11 AC 2C 40 (hex) give period 428, instrument
                // 18, effect 0x0C and parameter 0x40, stored as 128.
                const uint16_t periodo = static_cast<uint16_t>(((p[0] & 0x0F) << 8) | p[1]);
                c->nota = C_LoaderMOD::NotaDePeriodo(periodo);
                c->instrumento = static_cast<uint8_t>((p[0] & 0xF0) | (p[2] >> 4));
                c->efecto = p[2] & 0x0F;
                // Set volume runs 0..64 in the file and 0..128 here; a larger value means
                // full volume, so it is held there instead of doubling past 8 bits into silence.
                c->parametro = c->efecto == 0x0C ? static_cast<uint8_t>(2 * std::min<int>(p[3], 0x40)) : p[3];
                c->volumen = kVolumenVacio;
            }
        }
        cancion->AnyadePatron(patron);
    }

    // Sample data has no offsets in the file: the blocks follow each other in header order, so pos
    // must grow by each declared length.
    uint64_t pos = finpatrones;
    for (int i = 1; i <= CSaverMOD::kSamplesMOD; i++) {
        CLectorBytes h(d + 20 + kTamCabeceraSample * (i - 1), kTamCabeceraSample);
        char snombre[23];
        h.Texto(snombre, sizeof snombre, 22);
        // All 16 bits: samples of 64 KiB and more are common, and cutting the length would
        // also misplace the data of every later sample.
        const uint32_t palabras = h.U16BE();
        const uint8_t fine = h.U8();
        const uint8_t vol = h.U8();
        const uint32_t loopini = h.U16BE();
        const uint32_t looplen = h.U16BE();

        C_Instrumento* ins = new C_Instrumento;
        ins->PonNombre(snombre);
        C_Sample* sample = new C_Sample;
        ins->AnyadeSample(sample);
        cancion->AnyadeInstrumento(ins);
        // Volume 0..64 in the file becomes 0..128 here.
        sample->PonVolumen(static_cast<uint8_t>((vol & 0x7F) * 2));
        // The low nibble is a signed 4-bit value; moving it to the top of the byte keeps the sign,
        // so 0xF becomes 0xF0, which is -16. GrabaCabecera divides by 16 to go back.
        sample->PonFineTune(static_cast<int8_t>(static_cast<uint8_t>((fine & 0x0F) << 4)));
        sample->PonLoopIni(loopini * 2);
        sample->PonLoopFin(loopini * 2 + looplen * 2);
        // A loop length of one word or none means no loop.
        sample->PonTipoLoop(looplen * 2 > 2 ? kLoopNormal : kLoopNinguno);
        sample->PonBitsOriginales(8);

        const uint64_t bytes = static_cast<uint64_t>(palabras) * 2;
        const uint64_t inicio = pos;
        // The full declared length is added even if the file ends early, and before the
        // empty-sample exit, so later samples keep their positions.
        pos += bytes;
        if (bytes == 0) continue;
        // Testing inicio against n first keeps the unsigned subtraction from wrapping when an
        // earlier sample already ran past the end.
        const size_t hay = inicio < n ? static_cast<size_t>(std::min<uint64_t>(bytes, n - inicio)) : 0;
        if (hay < bytes) avisos.push_back(FormatoTexto("MOD sample %d: the data is cut short", i));
        if (hay == 0) continue;
        float* v = new (std::nothrow) float[hay];
        if (!v) {
            delete cancion;
            error = "Not enough memory for the MOD sample data";
            return nullptr;
        }
        // Signed 8-bit data is scaled to the 16-bit range: -128 becomes -32768 and 127 becomes
        // 32512.
        for (size_t k = 0; k < hay; k++) v[k] = static_cast<float>(static_cast<int8_t>(d[inicio + k])) * 256.0f;
        sample->PonMuestra(v, static_cast<uint32_t>(hay), 1, true);
    }

    cancion->PonRestart(0);
    PonComentariosDeNombres(cancion);
    cancion->Revisar();
    return cancion;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// C_LoaderMOD

int C_LoaderMOD::CanalesFirma(const uint8_t f[4]) {
    // Zero means no usable count: "8CHN" gives 8 and "12CH" gives 12, but "xCHN" and "00CH" give
    // 0, which Lee reports as an unknown signature.
    int canales = 0;
    if (std::memcmp(f, "M.K.", 4) == 0) canales = 4;
    if (std::memcmp(f, "M!K!", 4) == 0) canales = 4;
    if (std::memcmp(f, "OCTA", 4) == 0) canales = 8;
    if (std::memcmp(f, "FLT4", 4) == 0) canales = 4;
    if (std::memcmp(f, "TDZ", 3) == 0 && Digito(f[3])) canales = f[3] - '0';
    if (std::memcmp(f, "CD81", 4) == 0) canales = 8;
    if (Digito(f[0]) && std::memcmp(f + 1, "CHN", 3) == 0) canales = f[0] - '0';
    if (Digito(f[0]) && Digito(f[1]) && f[2] == 'C' && f[3] == 'H') canales = (f[0] - '0') * 10 + (f[1] - '0');
    return canales;
}

// Looser than CanalesFirma, since the digits of the TDZ, CHN and CH forms are not checked here. A
// header can pass this test and still be refused by Lee.
bool C_LoaderMOD::EsMOD(const uint8_t* datos, size_t tam) {
    if (!datos || tam < kTamCabecera) return false;
    const uint8_t* f = datos + kPosFirma;
    for (const char* s : {"M.K.", "M!K!", "OCTA", "FLT4", "CD81"})
        if (std::memcmp(f, s, 4) == 0) return true;
    return std::memcmp(f, "TDZ", 3) == 0 || std::memcmp(f + 1, "CHN", 3) == 0 || std::memcmp(f + 2, "CH", 2) == 0;
}

uint8_t C_LoaderMOD::NotaDePeriodo(uint16_t periodo) {
    // Without this test a zero period would match the first zero in the table and come out as note
    // 96.
    if (periodo == 0) return kNotaVacia;
    // The table never rises, so the first entry not above the period wins: 428 gives note 48, and
    // 440, between 453 and 428, also gives 48. Anything from 3500 up gives note 0.
    for (int i = 0; i < 130; i++)
        if (PeriodosMOD[i] <= periodo) return static_cast<uint8_t>(i);
    return kNotaVacia;  // not reached: the table ends in zeros
}

bool C_LoaderMOD::Is(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t cabecera[kTamCabecera];
    // A file shorter than the header gives a short count, which EsMOD turns down before it looks
    // at the signature.
    const size_t leidos = std::fread(cabecera, 1, sizeof cabecera, f);
    std::fclose(f);
    return EsMOD(cabecera, leidos);
}

C_Cancion* C_LoaderMOD::Lee(const uint8_t* datos, size_t tam, std::string& error, std::vector<std::string>& avisos) {
    // The :: is needed: a plain Lee would find this member again and recurse without end.
    return ::Lee(datos, tam, error, avisos);
}

// ---------------------------------------------------------------------------------------------
// CSaverMOD

namespace {

// Sample slot 0 of an instrument as MOD stores it.
struct SampleMOD {
    // Points into the sample's own data, so the song must stay unchanged until the data has been
    // written.
    const float* valores = nullptr;
    uint32_t canales = 1;
    // Counts 16-bit words of output, one byte per frame, after any stereo data is reduced to one
    // channel.
    uint32_t palabras = 0;
};

// An instrument without sample data gives zero words, and the null pointer is then never read. An
// odd last frame is dropped: 1001 mono values make 500 words.
SampleMOD PreparaSample(C_Instrumento* ins) {
    SampleMOD x;
    C_Sample* s = ins ? ins->DameSample(0) : nullptr;
    if (!s || !s->DameMuestra()) return x;
    x.valores = s->DameMuestra();
    x.canales = s->DameMonoStereo() == 2 ? 2 : 1;
    // The header holds 16 bits of words; longer samples are cut there, header and data alike.
    x.palabras = std::min<uint32_t>(s->DameTamMuestra() / (2 * x.canales), 0xFFFF);
    return x;
}

void Texto(CEscritorBytes& w, const char* texto, size_t campo) {
    // The zeroed buffer turns a null text into an empty field and keeps a terminator after a text
    // that fills its field.
    char buf[32] = {};
    const size_t n = std::min(campo, sizeof buf - 1);
    for (size_t i = 0; texto && i < n && texto[i]; i++) buf[i] = texto[i];
    w.Texto(buf, campo);
}

}  // namespace

// Builds the complete file, not just the header. salida is emptied first and filled at the very
// end, so a null song leaves it empty.
bool CSaverMOD::GrabaCabecera(C_Cancion* song, std::vector<uint8_t>& salida) {
    salida.clear();
    if (!song) return false;
    CEscritorBytes w;
    const int canales = std::clamp(song->DameNumCanales(), 1, kMaxCanalesMOD);
    Texto(w, song->DameNombre(), 20);

    SampleMOD samples[kSamplesMOD];
    for (int i = 0; i < kSamplesMOD; i++) {
        C_Instrumento* ins = song->DameInstrumento(i);
        C_Sample* s = ins ? ins->DameSample(0) : nullptr;
        // Kept for the data loop at the end, so that the length in the header and the bytes
        // written come from the same count.
        samples[i] = PreparaSample(ins);
        const SampleMOD& x = samples[i];
        Texto(w, ins ? ins->DameNombre() : nullptr, 22);
        w.U16BE(static_cast<uint16_t>(x.palabras));
        w.I8(s ? static_cast<int8_t>(s->DameFineTune() / 16) : 0);
        w.U8(s ? static_cast<uint8_t>(std::min<int>(s->DameVolumen(), 128) / 2) : 64);
        uint32_t loopini = 0, looplen = 0;
        if (s && s->DameTipoLoop() != kLoopNinguno) {
            // Loop points count values over all channels, and the file wants words. In stereo the
            // divisor is 4, so a loop from 400 to 1000 becomes start 100 and length 150.
            const uint32_t div = 2 * x.canales;
            loopini = std::min(s->DameLoopIni() / div, x.palabras);
            const uint32_t fin = s->DameLoopFin() / div;
            looplen = fin > loopini ? fin - loopini : 0;
            // Start and length together stay within the words written, also when a long sample was
            // cut. The start was limited to palabras above, so the subtraction cannot wrap.
            looplen = std::min(looplen, x.palabras - loopini);
        }
        w.U16BE(static_cast<uint16_t>(loopini));
        w.U16BE(static_cast<uint16_t>(looplen));
    }

    // The format holds 128 order entries; a longer list is cut to what was written.
    w.U8(static_cast<uint8_t>(std::clamp(song->DameTamOrdenPatrones(), 0, kOrdenesMOD)));
    w.U8(static_cast<uint8_t>(std::clamp(song->DameRestart(), 0, kOrdenesMOD - 1)));
    int ultimo = 0;
    for (int i = 0; i < kOrdenesMOD; i++) {
        const int patron = song->DameOrdenPatrones(i);
        w.U8(static_cast<uint8_t>(patron));
        // Taken over all 128 entries, as the reader does. Both sides must agree on the pattern
        // count, or the sample data would be looked for in the wrong place.
        ultimo = std::max(ultimo, patron);
    }
    // One digit and "CHN" below ten channels, two digits and "CH" from ten on: odd counts
    // too, which the reader takes the same way.
    if (canales < 10) {
        w.U8(static_cast<uint8_t>('0' + canales));
        w.Bytes("CHN", 3);
    } else {
        w.U8(static_cast<uint8_t>('0' + canales / 10));
        w.U8(static_cast<uint8_t>('0' + canales % 10));
        w.Bytes("CH", 2);
    }

    for (int i = 0; i <= ultimo; i++) {
        C_Patron* p = song->DamePatron(i);
        for (int fila = 0; fila < kFilasMOD; fila++) {
            for (int canal = 0; canal < canales; canal++) {
                const C_PosTrack* c = p ? p->DamePosTrack(canal, fila) : nullptr;
                if (!c) {
                    // A missing pattern or cell still takes its four bytes, since the position of
                    // everything after it depends on full-size patterns.
                    w.Ceros(4);
                    continue;
                }
                // Notes from 96 up have period 0, so the empty note and key-off are written as no
                // note; the limit keeps larger values inside the table.
                const uint16_t periodo = PeriodosMOD[std::min<int>(c->nota, 129)];
                // Instruments past the 31 samples are not written; their number would point
                // at another sample or none.
                const uint8_t ins = c->instrumento <= kSamplesMOD ? c->instrumento : 0;
                uint8_t efecto = 0, par = 0;
                // This tracker's effects 0x10..0x13 have no MOD equivalent: cut to their low
                // nibble they would play as arpeggio or portamento.
                if (c->efecto <= 0x0F) {
                    efecto = c->efecto;
                    par = efecto == 0x0C ? static_cast<uint8_t>(c->parametro / 2) : c->parametro;
                }
                // The largest period, 3500, fits in 12 bits, which leaves the top nibble free for
                // the instrument: 31 (0x1F) is split into 0x10 here and 0xF beside the effect.
                w.U8(static_cast<uint8_t>((ins & 0xF0) | (periodo >> 8)));
                w.U8(static_cast<uint8_t>(periodo & 0xFF));
                w.U8(static_cast<uint8_t>(((ins & 0x0F) << 4) | efecto));
                w.U8(par);
            }
        }
    }

    for (const SampleMOD& x : samples) {
        const uint32_t bytes = 2 * x.palabras;
        for (uint32_t k = 0; k < bytes; k++) {
            // Stepping by the channel count takes the first value of each frame, so a stereo
            // sample is written with its first channel alone.
            const float v = x.valores[k * x.canales] / 256.0f;
            // NaN and infinities become silence, because lround has no defined result for them.
            long r = std::isfinite(v) ? std::lround(std::clamp(v, -128.0f, 127.0f)) : 0;
            w.I8(static_cast<int8_t>(std::clamp(r, -128L, 127L)));
        }
    }
    salida.swap(w.Datos());
    return true;
}

// Returns 0 on success and 1 on failure. The file is built in memory first, so a null song fails
// before the path is used.
int CSaverMOD::Save(const char* path, C_Cancion* song) {
    std::vector<uint8_t> datos;
    if (!GrabaCabecera(song, datos)) return 1;
    return GuardaFicheroSeguro(path, datos) ? 0 : 1;
}
