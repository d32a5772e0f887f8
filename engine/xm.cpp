/*
 * Converts between Extended Module files and the C_Cancion model, in both directions. Reading runs
 * over a buffer in memory: a parser takes the fixed header, then carries one byte position through
 * the patterns and the instruments, each block telling where the next begins. Damage that loses
 * the structure ends the load with an error text, while cut sample data or items over the model's
 * limits leave a warning and the load goes on. Writing emits the same blocks in the same order
 * into memory, fills in sizes once they are known, and goes to disk when the whole module is
 * built. Scales and flag bits are mirrored between the two halves, so a change in one needs its
 * counterpart.
 */
#include "engine/xm.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/bytes.h"
#include "engine/cancion.h"

namespace {

constexpr char kFirma[] = "Extended Module: ";
// The text without its terminating zero, which the file does not store.
constexpr size_t kTamFirma = 17;
constexpr size_t kTamCabecera = 336;
// 4 bytes for this field, 16 for the eight 16-bit fields and 256 for the order table; 60 + 276
// gives the 336 of kTamCabecera. Escribe writes kMaxOrdenes bytes of order table, so the two must
// agree.
constexpr uint32_t kTamCabeceraFichero = 276;  // the header-size field: from offset 60 to the patterns
// Header size 4, packing 1, rows 2, packed size 2.
constexpr size_t kTamCabeceraPatron = 9;
// Size 4, name 22, type 1, sample count 2. An instrument without samples has nothing more.
constexpr size_t kTamCabeceraInstr = 29;       // up to and including the sample count
constexpr size_t kTamCabeceraInstrLarga = 243;
// Three 32-bit fields, six single bytes and a 22-byte name.
constexpr size_t kTamCabeceraSample = 40;
constexpr uint8_t kNotaXMKeyOff = 97;
constexpr int kVolumenMaximo = 128;

// The comments of a song read from a format without its own: the instrument names, one a line.
void PonComentariosDeNombres(C_Cancion* cancion) {
    std::string texto;
    for (int i = 0; i < kMaxInstrumentos; i++) {
        C_Instrumento* ins = cancion->DameInstrumento(i);
        // An empty slot adds no line, while an instrument with an empty name still adds a bare
        // return.
        if (!ins) continue;
        texto += ins->DameNombre();
        texto += '\r';
    }
    char* copia = new char[texto.size() + 1];
    std::memcpy(copia, texto.c_str(), texto.size() + 1);
    cancion->PonComments(copia);
}

void CeldaDesdeXM(uint8_t nota, uint8_t ins, uint8_t vol, uint8_t efecto, uint8_t par, C_PosTrack* c) {
    // Notes count from 1 in the file and from 0 here: 49 becomes 48.
    if (nota == 0)
        c->nota = kNotaVacia;
    else if (nota == kNotaXMKeyOff)
        c->nota = kNotaKeyOff;
    else
        c->nota = static_cast<uint8_t>(nota - 1);
    c->instrumento = ins;
    // The volume column mixes levels and commands. 0x10..0x50 are levels 0..64, doubled here, so
    // 0x30 becomes 64. From 0x60 on it is a command, kept whole under the 0x8000 mark: 0xA4
    // becomes 0x80A4. Other values count as an empty column.
    if (vol >= 0x10 && vol <= 0x50)
        c->volumen = static_cast<uint16_t>(2 * (vol - 0x10));
    else if (vol >= 0x60)
        c->volumen = static_cast<uint16_t>(0x8000 | vol);
    else
        c->volumen = kVolumenVacio;
    if (efecto <= 0x0F) {
        c->efecto = efecto;
        // Set volume runs 0..64 in the file and 0..128 here; a larger value means full volume,
        // so it is held there instead of doubling past 8 bits into silence.
        c->parametro = efecto == 0x0C ? static_cast<uint8_t>(2 * std::min<int>(par, 0x40)) : par;
    } else {
        // XM's effects from G on mean something else here (this tracker's effects 0x10..0x13
        // are its own): keeping the parameter would turn them into an arpeggio.
        c->efecto = 0;
        c->parametro = 0;
    }
}

// Parser for a single load. It copies neither the bytes nor the two report targets, so the buffer,
// error and avisos must outlive it.
class ParserXM {
public:
    ParserXM(const uint8_t* datos, size_t tam, std::string& error, std::vector<std::string>& avisos)
        : d(datos), n(tam), error(error), avisos(avisos) {}

    // The signature is tested before the length, so a short file of another kind is reported as
    // not XM rather than as cut. On failure the partly filled song is deleted and the reason stays
    // in error; on success the caller takes the song.
    C_Cancion* Lee() {
        if (!C_LoaderXM::EsXM(d, n)) return Falla("Not an XM module");
        if (n < kTamCabecera) return Falla("XM header is cut short");
        cancion = new C_Cancion;
        const bool ok = LeeTodo();
        if (!ok) {
            delete cancion;
            return nullptr;
        }
        PonComentariosDeNombres(cancion);
        cancion->Revisar();
        return cancion;
    }

private:
    // Falla and Error do the same for the two return types, so a failing step can record its
    // reason and leave in one statement.
    C_Cancion* Falla(const std::string& texto) {
        error = texto;
        return nullptr;
    }
    bool Error(const std::string& texto) {
        error = texto;
        return false;
    }

    // Reads the fixed header in file order, then hands pos by reference to each pattern and
    // instrument. The blocks cannot be visited out of order, since the start of one is known only
    // from the sizes in the one before.
    bool LeeTodo() {
        CLectorBytes r(d, n);
        char nombre[21];
        r.Ve(kTamFirma);
        r.Texto(nombre, sizeof nombre, 20);
        cancion->PonNombre(nombre);
        // Jumps over the mark byte, the 20-byte tracker name and the version, none of which is
        // checked: 17 + 20 + 1 + 20 + 2 = 60.
        r.Ve(60);
        const uint32_t tamcabecera = r.U32();
        const uint16_t tamorden = r.U16();
        const uint16_t restart = r.U16();
        // Kept apart from the song's channel count because the packed cells are laid out by the
        // file's number; walking them with another one would put cells in the wrong channel and
        // row.
        canalesfichero = r.U16();
        const uint16_t npatrones = r.U16();
        const uint16_t ninstrumentos = r.U16();
        r.U16();  // frequency table: the replayer's periods are always linear
        const uint16_t tempo = r.U16();
        const uint16_t bpm = r.U16();
        uint8_t orden[kMaxOrdenes];
        r.Bytes(orden, sizeof orden);

        cancion->PonTamOrdenPatrones(std::min<int>(tamorden, kMaxOrdenes));
        cancion->PonRestart(restart);
        cancion->PonNumCanales(canalesfichero);
        cancion->PonTempo(tempo);
        cancion->PonBPM(bpm);
        cancion->PonListaOrdenPatrones(orden);

        // Files whose header is longer than the published one carry extra fields before the
        // patterns; trust the stored size over the usual 336.
        size_t pos = 60 + static_cast<size_t>(tamcabecera);
        if (npatrones > kMaxPatrones)
            avisos.push_back(FormatoTexto("XM: only the first %d of %u patterns are kept", kMaxPatrones, npatrones));
        // Runs over every pattern in the file, even those past the limit: the instruments come
        // after them, and only walking each header finds where.
        for (int i = 0; i < npatrones; i++)
            if (!LeePatron(i, pos)) return false;

        if (ninstrumentos > kMaxInstrumentos)
            avisos.push_back(
                FormatoTexto("XM: only the first %d of %u instruments are kept", kMaxInstrumentos, ninstrumentos));
        // Instruments are the last block of the file, so the surplus can be left unread.
        const int leer = std::min<int>(ninstrumentos, kMaxInstrumentos);
        for (int i = 0; i < leer; i++)
            if (!LeeInstrumento(i, pos)) return false;
        return true;
    }

    // Expects pos at a pattern header and leaves it just past the packed cells. The test pos > n
    // has to come first: the subtraction is unsigned and would wrap to a huge remainder.
    bool LeePatron(int i, size_t& pos) {
        if (pos > n || n - pos < kTamCabeceraPatron) return Error(FormatoTexto("XM pattern %d is cut short", i));
        CLectorBytes r(d + pos, n - pos);
        const uint32_t tamcab = r.U32();
        const uint8_t empaquetado = r.U8();
        int filas = r.U16();
        const uint16_t tamdatos = r.U16();
        if (empaquetado != 0) return Error(FormatoTexto("XM pattern %d has unknown packing %u", i, empaquetado));
        if (filas > kMaxLineasPatron) return Error(FormatoTexto("XM pattern %d has %d rows", i, filas));
        // The model has no pattern without rows; other players show such a pattern as 64 rows.
        if (filas == 0) filas = 64;
        // A stored header size below 9 is taken as 9, a larger one skips extra fields. With pos
        // 336, size 9 and 100 packed bytes, the cells start at 345 and the next block at 445.
        const size_t inicio = pos + std::max<size_t>(tamcab, kTamCabeceraPatron);
        if (inicio > n || n - inicio < tamdatos) return Error(FormatoTexto("XM pattern %d is cut short", i));
        pos = inicio + tamdatos;
        // A surplus pattern has been checked and stepped over by now, so it can be dropped without
        // losing the position.
        if (i >= kMaxPatrones) return true;

        C_Patron* patron = new C_Patron;
        patron->PonNumLineas(filas);
        // The stored packed size bounds the cells: data past it belongs to the next pattern.
        CLectorBytes c(d + inicio, tamdatos);
        // Packed data may end before the last row, or be absent altogether; the cells not reached
        // stay as the new pattern made them.
        for (int fila = 0; fila < filas && !c.Fin(); fila++) {
            for (int canal = 0; canal < canalesfichero && !c.Fin(); canal++) {
                uint8_t nota = 0, ins = 0, vol = 0, efecto = 0, par = 0;
                const uint8_t b = c.U8();
                // With the high bit set the byte is a mask of the fields that follow; otherwise it
                // is the note itself and the other four fields all follow. The bytes 83 31 01
                // (hex) give note 49 and instrument 1, with the rest zero.
                if (b & 0x80) {
                    if (b & 0x01) nota = c.U8();
                    if (b & 0x02) ins = c.U8();
                    if (b & 0x04) vol = c.U8();
                    if (b & 0x08) efecto = c.U8();
                    if (b & 0x10) par = c.U8();
                } else {
                    nota = b;
                    ins = c.U8();
                    vol = c.U8();
                    efecto = c.U8();
                    par = c.U8();
                }
                if (c.Fallo()) break;  // a cell cut by the end of the packed data is dropped
                // Channels past the model's 64 tracks have no cell to go to.
                if (C_PosTrack* celda = patron->DamePosTrack(canal, fila))
                    CeldaDesdeXM(nota, ins, vol, efecto, par, celda);
            }
        }
        cancion->AnyadePatron(patron);
        return true;
    }

    // puntos alternates x and y. All points are stored, used or not, and numpuntos tells how many
    // count. In tipo bit 0 switches the envelope on, bit 1 the sustain and bit 2 the loop: 5 means
    // on and looping, without sustain.
    static void LeeEnvelope(C_Enveloppe* e, const uint16_t* puntos, uint8_t numpuntos, uint8_t sustain,
                            uint8_t loopini, uint8_t loopfin, uint8_t tipo) {
        for (int p = 0; p < kMaxPuntosEnv; p++) e->PonPunto(p, puntos[2 * p], puntos[2 * p + 1]);
        e->PonNumPuntos(numpuntos);
        e->PonPuntoSustain(sustain);
        e->PonPuntoIniLoop(loopini);
        e->PonPuntoFinLoop(loopfin);
        e->PonActivo(tipo & 1);
        e->PonSustainActivo((tipo >> 1) & 1);
        e->PonLoopActivo((tipo >> 2) & 1);
    }

    // Goes through the instrument header, then all its sample headers, then all its sample data,
    // since the file stores every header before the first data byte. On success pos ends up at the
    // next instrument.
    bool LeeInstrumento(int i, size_t& pos) {
        if (pos > n || n - pos < kTamCabeceraInstr) return Error(FormatoTexto("XM instrument %d is cut short", i));
        // The size is read ahead with a reader of its own, because it sets the window of the
        // reader that then goes through the whole header.
        const uint32_t tamcab = CLectorBytes(d + pos, n - pos).U32();
        // The header holds what its size says; fields past it read as zero, and the sample
        // headers start right after it.
        const size_t ventana = std::max<size_t>(tamcab, kTamCabeceraInstr);
        CLectorBytes r(d + pos, std::min(ventana, n - pos));
        r.U32();
        char nombre[23];
        r.Texto(nombre, sizeof nombre, 22);
        r.U8();  // type: always 0
        const uint16_t nsamples = r.U16();

        C_Instrumento* ins = new C_Instrumento;
        ins->PonNombre(nombre);
        // Added before anything else can fail, so an early return leaves the instrument with the
        // song that Lee deletes. Instruments without samples are added too, which keeps the
        // numbers used by the cells in step.
        cancion->AnyadeInstrumento(ins);
        const size_t cabeceras = pos + ventana;
        // With no samples the note map, envelopes and fade-out are absent, and the next instrument
        // begins right after this header.
        if (nsamples == 0) {
            pos = cabeceras;
            return true;
        }

        const uint32_t tamsample = r.U32();
        // One sample index for each of the 96 notes.
        for (int nota = 0; nota < 96; nota++) ins->mapa[nota] = r.U8();
        uint16_t volpuntos[2 * kMaxPuntosEnv], panpuntos[2 * kMaxPuntosEnv];
        for (uint16_t& v : volpuntos) v = r.U16();
        for (uint16_t& v : panpuntos) v = r.U16();
        // The two counts come first, then the three volume positions, the three pan positions and
        // the two type bytes. Declarators are evaluated left to right, so the reads follow the
        // file; as arguments of a single call their order would not be guaranteed.
        const uint8_t volnum = r.U8(), pannum = r.U8();
        const uint8_t volsus = r.U8(), volini = r.U8(), volfin = r.U8();
        const uint8_t pansus = r.U8(), panini = r.U8(), panfin = r.U8();
        const uint8_t voltipo = r.U8(), pantipo = r.U8();
        r.Salta(4);  // vibrato: not used
        ins->PonFadeOut(r.U16());
        LeeEnvelope(ins->DameEnvelope(ENV_VOLUMEN, 0), volpuntos, volnum, volsus, volini, volfin, voltipo);
        LeeEnvelope(ins->DameEnvelope(ENV_PAN, 0), panpuntos, pannum, pansus, panini, panfin, pantipo);

        // The header reader was capped at the end of the file, so a header size reaching beyond it
        // shows up here. It also keeps the subtraction below from wrapping.
        if (cabeceras > n) return Error(FormatoTexto("XM instrument %d is cut short", i));
        const size_t quedan = n - cabeceras;
        // Sample headers are 40 bytes; a larger stored size that the file can hold carries
        // extra fields after them, anything else is a wrong field.
        size_t paso = kTamCabeceraSample;
        // The product is made in 64 bits, since a wild 32-bit size times the sample count could
        // overflow a narrower type and pass the test.
        if (tamsample > kTamCabeceraSample && static_cast<uint64_t>(tamsample) * nsamples <= quedan) paso = tamsample;
        if (static_cast<uint64_t>(paso) * nsamples > quedan)
            return Error(FormatoTexto("XM sample headers of instrument %d are cut short", i));
        if (nsamples > kMaxSamplesInstrumento)
            avisos.push_back(FormatoTexto("XM instrument %d: only the first %d of %u samples are kept", i + 1,
                                     kMaxSamplesInstrumento, nsamples));

        // Sized by the file's count and not by the model's limit: the lengths of dropped samples
        // are still needed to step over their data.
        std::vector<uint32_t> longitudes(nsamples);
        std::vector<uint8_t> dieciseis(nsamples);
        for (int s = 0; s < nsamples; s++) {
            CLectorBytes h(d + cabeceras + s * paso, kTamCabeceraSample);
            const uint32_t longitud = h.U32();
            uint32_t loopini = h.U32();
            uint32_t looplen = h.U32();
            const uint8_t vol = h.U8();
            const int8_t fine = h.I8();
            const uint8_t tipo = h.U8();
            const uint8_t pan = h.U8();
            const int8_t relnota = h.I8();
            h.U8();
            char snombre[23];
            h.Texto(snombre, sizeof snombre, 22);
            longitudes[s] = longitud;
            dieciseis[s] = (tipo & 0x10) ? 1 : 0;
            // Leaves only after the length is noted, so the position of later data stays right.
            if (s >= kMaxSamplesInstrumento) continue;

            C_Sample* sample = new C_Sample;
            sample->PonNombre(snombre);
            // The mask keeps the doubled volume within 8 bits; the file's full volume of 64
            // becomes 128.
            sample->PonVolumen(static_cast<uint8_t>((vol & 0x7F) * 2));
            sample->PonFineTune(fine);
            sample->PonRelNota(relnota);
            sample->PonPan(pan);
            // The low two bits hold the loop kind; the value 3 is treated as no loop.
            const uint8_t bucle = tipo & 3;
            sample->PonTipoLoop(bucle == 1 ? kLoopNormal : bucle == 2 ? kLoopPingPong : kLoopNinguno);
            if (dieciseis[s]) {
                // The file counts loop points in bytes and the model in values: start 1000 and
                // length 500 become 500 and 250 for 16-bit data.
                loopini /= 2;
                looplen /= 2;
            }
            sample->PonLoopIni(loopini);
            // The model wants an end instead of a length. Adding in 64 bits and then capping keeps
            // a huge length from wrapping to an end before the start.
            const uint64_t fin = static_cast<uint64_t>(loopini) + looplen;
            sample->PonLoopFin(static_cast<uint32_t>(std::min<uint64_t>(fin, 0xFFFFFFFFu)));
            sample->PonBitsOriginales(dieciseis[s] ? 16 : 8);
            ins->AnyadeSample(sample);
        }

        uint64_t dpos = cabeceras + static_cast<uint64_t>(paso) * nsamples;
        for (int s = 0; s < nsamples; s++) {
            const uint32_t longitud = longitudes[s];
            const uint64_t inicio = dpos;
            // Moves on by the stated length even when the sample is dropped, empty or cut, as the
            // following sample is placed by that length.
            dpos += longitud;
            if (s >= kMaxSamplesInstrumento || longitud == 0) continue;
            // Bytes really present: a sample of 1000 bytes with 600 left in the file gives 600,
            // which are loaded with a warning. A start beyond the end gives 0.
            const size_t hay = inicio < n ? static_cast<size_t>(std::min<uint64_t>(longitud, n - inicio)) : 0;
            if (hay < longitud)
                avisos.push_back(FormatoTexto("XM instrument %d sample %d: the data is cut short", i + 1, s + 1));
            // The offset is capped at n so that the pointer never goes beyond one past the buffer,
            // even when there is nothing to read.
            if (!LeeDatos(ins->DameSample(s), d + std::min<uint64_t>(inicio, n), hay, dieciseis[s] != 0))
                return Error("Not enough memory for the XM sample data");
        }
        // Data running past the end is recorded as n + 1, which the next instrument's pos > n test
        // reports as cut short. If this is the last instrument, the load still succeeds with its
        // warning.
        pos = static_cast<size_t>(std::min<uint64_t>(dpos, static_cast<uint64_t>(n) + 1));
        return true;
    }

    // Delta-coded values; only what the file holds is allocated.
    static bool LeeDatos(C_Sample* sample, const uint8_t* p, size_t bytes, bool dieciseis) {
        if (!sample) return true;
        // A 16-bit value cut in half at the end is dropped: 7 bytes give 3 values.
        size_t valores = dieciseis ? bytes / 2 : bytes;
        valores = std::min<size_t>(valores, kMaxValoresSample);
        if (valores == 0) return true;
        // A failed allocation comes back as null instead of an exception, so it can be reported as
        // an ordinary load error.
        float* v = new (std::nothrow) float[valores];
        if (!v) return false;
        if (dieciseis) {
            // Each stored value is the difference from the one before. The sum is kept unsigned
            // and cut to its width because the coding relies on wrapping around; it is read as
            // signed only when stored.
            uint16_t acc = 0;
            for (size_t k = 0; k < valores; k++) {
                acc = static_cast<uint16_t>(acc + (p[2 * k] | (p[2 * k + 1] << 8)));
                v[k] = static_cast<float>(static_cast<int16_t>(acc));
            }
        } else {
            uint8_t acc = 0;
            for (size_t k = 0; k < valores; k++) {
                acc = static_cast<uint8_t>(acc + p[k]);
                // 8-bit values are scaled to the 16-bit range so both widths share one level. The
                // bytes 7F 02 (hex) add up to 7F and 81, that is 127 and -127, stored as 32512 and
                // -32512.
                v[k] = static_cast<float>(static_cast<int8_t>(acc)) * 256.0f;
            }
        }
        return sample->PonMuestra(v, static_cast<uint32_t>(valores), 1, true);
    }

    const uint8_t* d;
    size_t n;
    std::string& error;
    std::vector<std::string>& avisos;
    // Belongs to the parser until Lee returns or deletes it.
    C_Cancion* cancion = nullptr;
    int canalesfichero = 0;
};

// ---------------------------------------------------------------------------------------------
// Writing

void CeldaAXM(const C_PosTrack* c, CEscritorBytes& w) {
    // A null cell keeps these zeros and is written as an empty one, so callers need no special
    // case for missing patterns.
    uint8_t nota = 0, ins = 0, vol = 0, efecto = 0, par = 0;
    if (c) {
        if (c->nota <= kNotaMaxima)
            nota = static_cast<uint8_t>(c->nota + 1);
        else if (c->nota == kNotaKeyOff)
            nota = kNotaXMKeyOff;
        ins = c->instrumento;
        // Level 64 becomes 0x30, and so does 65, as the file has half the resolution. Level 0
        // becomes 0x10, which is not zero, so a silent note stays distinct from an empty column.
        if (c->volumen <= kVolumenMaximo)
            vol = static_cast<uint8_t>(c->volumen / 2 + 0x10);
        else if ((c->volumen & 0x8000) && (c->volumen & 0xFF) >= 0x60)
            vol = static_cast<uint8_t>(c->volumen & 0xFF);  // a volume-column command, as read
        if (c->efecto <= 0x0F) {
            efecto = c->efecto;
            // Undoes the doubling done on reading for set volume: 128 goes back to 64.
            par = efecto == 0x0C ? static_cast<uint8_t>(c->parametro / 2) : c->parametro;
        }
        // This tracker's own effects 0x10..0x13 have no XM equivalent: written as effect 0 with
        // their parameter they would play as an arpeggio.
    }
    // With these four fields filled the mask would save nothing, so the cell goes out as five
    // plain bytes. The note may be 0 here: the reader recognises this form by the clear high bit
    // of the first byte.
    if (ins && vol && efecto && par) {
        w.U8(nota);
        w.U8(ins);
        w.U8(vol);
        w.U8(efecto);
        w.U8(par);
        return;
    }
    // The bits match those tested in LeePatron, and the fields must follow in the same order. An
    // empty cell costs the single byte 0x80, and a lone level of 64 is 84 30 (hex).
    uint8_t flags = 0x80;
    if (nota) flags |= 0x01;
    if (ins) flags |= 0x02;
    if (vol) flags |= 0x04;
    if (efecto) flags |= 0x08;
    if (par) flags |= 0x10;
    w.U8(flags);
    if (nota) w.U8(nota);
    if (ins) w.U8(ins);
    if (vol) w.U8(vol);
    if (efecto) w.U8(efecto);
    if (par) w.U8(par);
}

// The limits are tested before rounding because lround has no defined result for values its type
// cannot hold. NaN and infinities become 0, and halves round away from zero.
int32_t Redondea(float x, int32_t minimo, int32_t maximo) {
    if (!std::isfinite(x)) return 0;
    if (x <= static_cast<float>(minimo)) return minimo;
    if (x >= static_cast<float>(maximo)) return maximo;
    return std::clamp(static_cast<int32_t>(std::lround(x)), minimo, maximo);
}

// The field has a fixed size in the file, so all points go out whatever the number in use, which
// is written separately.
void EscribeEnvelope(const C_Enveloppe* e, CEscritorBytes& w) {
    for (int p = 0; p < kMaxPuntosEnv; p++) {
        const PuntoEnv* pt = e->DamePunto(p);
        w.U16(pt->x);
        w.U16(pt->y);
    }
}

// Packs the three switches in the bit order LeeEnvelope unpacks.
uint8_t BitsEnvelope(const C_Enveloppe* e) {
    return static_cast<uint8_t>((e->DameActivo() ? 1 : 0) | (e->DameSustainActivo() ? 2 : 0) |
                                (e->DameLoopActivo() ? 4 : 0));
}

// A sample as XM stores it: mono, 8 or 16 bits.
struct SampleXM {
    // Still at the model's 16-bit scale; the division by 256 for 8-bit output happens when the
    // data is written.
    std::vector<float> mono;
    // The defaults describe an empty slot, and Escribe writes them as they stand for a missing
    // sample.
    bool dieciseis = true;
    // All three count bytes as stored in the file, not values.
    uint32_t longitud = 0, loopini = 0, looplen = 0;
    uint8_t tipo = 0x10;
};

// Mixes the sample to mono, picks the width that loses nothing on 8-bit material, then converts
// length and loop to bytes. The width has to be settled before the loop, as it sets the bytes per
// value.
SampleXM PreparaSample(const C_Sample* s) {
    SampleXM x;
    const float* v = s->DameMuestra();
    const uint32_t valores = v ? s->DameTamMuestra() : 0;
    const bool stereo = s->DameMonoStereo() == 2;
    // Stereo data alternates left and right, so two values make a frame; an odd last value is left
    // out.
    const uint32_t frames = stereo ? valores / 2 : valores;
    x.mono.resize(frames);
    for (uint32_t i = 0; i < frames; i++) x.mono[i] = stereo ? (v[2 * i] + v[2 * i + 1]) * 0.5f : v[i];
    // Decided on the values written: averaging two channels of 8-bit data need not stay 8-bit.
    // A sample without values is written like an empty slot, as 16-bit.
    bool ocho = !x.mono.empty();
    for (float m : x.mono) {
        // Tested first so that the rounding and the shift below work on numbers that fit.
        if (!std::isfinite(m) || m < -32768.0f || m > 32767.0f) {
            ocho = false;
            break;
        }
        const int32_t k = static_cast<int32_t>(std::lround(m)) >> 8;
        // Only exact multiples of 256 survive as 8 bits: 512 gives k = 2 and passes, while 513
        // also gives 2 but differs from 512. One such value is enough to write the whole sample as
        // 16-bit.
        if (k < -128 || k > 127 || m != static_cast<float>(k) * 256.0f) {
            ocho = false;
            break;
        }
    }
    x.dieciseis = !ocho;
    const uint64_t bps = x.dieciseis ? 2 : 1;
    const uint64_t canales = stereo ? 2 : 1;
    x.longitud = static_cast<uint32_t>(frames * bps);
    // Loop points count values over both channels, so stereo ones are halved: 1000 in 16-bit
    // stereo is frame 500, or byte 1000 of the mono data. Both ends are capped at the data length.
    const uint64_t ini = std::min<uint64_t>(s->DameLoopIni() * bps / canales, x.longitud);
    const uint64_t fin = std::min<uint64_t>(s->DameLoopFin() * bps / canales, x.longitud);
    x.loopini = static_cast<uint32_t>(ini);
    // An end at or before the start gives length 0 instead of wrapping to a huge one.
    x.looplen = static_cast<uint32_t>(fin > ini ? fin - ini : 0);
    // Loop kinds beyond ping-pong have no code in the file and are written as no loop.
    const uint8_t bucle = s->DameTipoLoop() <= kLoopPingPong ? s->DameTipoLoop() : kLoopNinguno;
    x.tipo = static_cast<uint8_t>(bucle | (x.dieciseis ? 0x10 : 0));
    return x;
}

// Copies at most maximo characters into a zeroed buffer, then writes a field of campo bytes. Null
// text gives an empty field, and the buffer holds the text to 63 characters plus its terminator.
void Texto(CEscritorBytes& w, const char* texto, size_t maximo, size_t campo) {
    char buf[64] = {};
    const size_t n = std::min(maximo, sizeof buf - 1);
    for (size_t i = 0; texto && i < n && texto[i]; i++) buf[i] = texto[i];
    w.Texto(buf, campo);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// C_LoaderXM

bool C_LoaderXM::EsXM(const uint8_t* datos, size_t tam) {
    // The length is tested before the comparison, so short input never has bytes read past its
    // end.
    return datos && tam >= kTamFirma && std::memcmp(datos, kFirma, kTamFirma) == 0;
}

// Looks at the signature alone. A module damaged further on is still claimed here and fails later,
// while loading. A file shorter than the signature is refused through the count of bytes read.
bool C_LoaderXM::Is(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t cabecera[kTamFirma];
    const size_t leidos = std::fread(cabecera, 1, sizeof cabecera, f);
    std::fclose(f);
    return EsXM(cabecera, leidos);
}

// The warnings can be filled even when a song comes back; error is set when the result is null.
C_Cancion* C_LoaderXM::Lee(const uint8_t* datos, size_t tam, std::string& error, std::vector<std::string>& avisos) {
    return ParserXM(datos, tam, error, avisos).Lee();
}

// ---------------------------------------------------------------------------------------------
// CSaverXM

bool CSaverXM::Escribe(C_Cancion* song, std::vector<uint8_t>& salida, std::string* error) {
    // Emptied at once and filled only by the swap at the end, so a failed call leaves no partial
    // module in it.
    salida.clear();
    if (!song) {
        if (error) *error = "No song to write";
        return false;
    }
    CEscritorBytes w;
    w.Bytes(kFirma, kTamFirma);
    // One character less than the field, so the last byte of a long name is left free.
    Texto(w, song->DameNombre(), 19, 20);
    w.U8(0x1A);
    Texto(w, kNombreTracker, 20, 20);
    w.U16(0x0104);
    w.U32(kTamCabeceraFichero);

    // The header and the cell loop must use this same number, since the reader splits the cells
    // into rows by it.
    const int canales = std::clamp(song->DameNumCanales(), kMinCanales, kMaxCanales);
    int npatrones = 0;
    // Counts up to the highest slot in use, gaps included, because the order table refers to
    // patterns by number: slots 0 and 5 alone give 6 patterns.
    for (int i = 0; i < kMaxPatrones; i++)
        if (song->DamePatron(i)) npatrones = i + 1;
    npatrones = std::max(npatrones, 1);
    int ninstrumentos = 0;
    // Gaps count here too, as cells name their instrument by number.
    for (int i = 0; i < kMaxInstrumentos; i++)
        if (song->DameInstrumento(i)) ninstrumentos = i + 1;
    ninstrumentos = std::max(ninstrumentos, 1);

    w.U16(static_cast<uint16_t>(std::clamp(song->DameTamOrdenPatrones(), 0, kMaxOrdenes)));
    w.U16(static_cast<uint16_t>(std::clamp(song->DameRestart(), 0, kMaxOrdenes - 1)));
    w.U16(static_cast<uint16_t>(canales));
    w.U16(static_cast<uint16_t>(npatrones));
    w.U16(static_cast<uint16_t>(ninstrumentos));
    w.U16(1);  // linear frequency table
    w.U16(static_cast<uint16_t>(std::clamp(song->DameTempo(), 0, 0xFFFF)));
    w.U16(static_cast<uint16_t>(std::clamp(song->DameBPM(), 0, 0xFFFF)));
    w.Bytes(song->DameListaOrdenPatrones(), kMaxOrdenes);

    for (int i = 0; i < npatrones; i++) {
        C_Patron* p = song->DamePatron(i);
        // A gap is written as 64 rows of empty cells.
        const int filas = p ? p->DameNumLineas() : 64;
        w.U32(kTamCabeceraPatron);
        w.U8(0);
        w.U16(static_cast<uint16_t>(filas));
        // The packed size is unknown until the cells are written, so its place is remembered and
        // patched afterwards.
        const size_t campo = w.Pos();
        w.U16(0);
        const size_t inicio = w.Pos();
        for (int fila = 0; fila < filas; fila++)
            for (int canal = 0; canal < canales; canal++) CeldaAXM(p ? p->DamePosTrack(canal, fila) : nullptr, w);
        const size_t tam = w.Pos() - inicio;
        // The packed size is a 16-bit field: a dense pattern of many rows and channels does
        // not fit, and a cut field would shift every pattern and instrument after it.
        if (tam > 0xFFFF) {
            if (error) *error = FormatoTexto("Pattern %02X is too large for XM (%lu bytes packed)", i,
                                             static_cast<unsigned long>(tam));
            return false;
        }
        w.ParcheaU16(campo, static_cast<uint16_t>(tam));
    }

    for (int i = 0; i < ninstrumentos; i++) {
        C_Instrumento* ins = song->DameInstrumento(i);
        const size_t inicio = w.Pos();
        w.U32(0);
        Texto(w, ins ? ins->DameNombre() : nullptr, 22, 22);
        w.U8(0);
        if (!ins) {
            w.U16(0);
            // Comes to 29 bytes, the short header that LeeInstrumento accepts when the sample
            // count is 0.
            w.ParcheaU32(inicio, static_cast<uint32_t>(w.Pos() - inicio));
            continue;
        }
        int nsamples = 0;
        for (int s = 0; s < kMaxSamplesInstrumento; s++)
            if (ins->DameSample(s)) nsamples = s + 1;
        // At least one sample header is written, even an empty one: with a count of 0 the file has
        // no room for the note map, envelopes and fade-out, and they would be lost.
        nsamples = std::max(nsamples, 1);
        w.U16(static_cast<uint16_t>(nsamples));
        w.U32(kTamCabeceraSample);
        for (int nota = 0; nota < 96; nota++) w.U8(ins->mapa[nota]);
        const C_Enveloppe* vol = ins->DameEnvelope(ENV_VOLUMEN, 0);
        const C_Enveloppe* pan = ins->DameEnvelope(ENV_PAN, 0);
        EscribeEnvelope(vol, w);
        EscribeEnvelope(pan, w);
        // From here to the type bytes the order is the one LeeInstrumento reads: both counts,
        // volume positions, pan positions, types.
        w.U8(vol->DameNumPuntos());
        w.U8(pan->DameNumPuntos());
        w.U8(vol->DamePuntoSustain());
        w.U8(vol->DamePuntoIniLoop());
        w.U8(vol->DamePuntoFinLoop());
        w.U8(pan->DamePuntoSustain());
        w.U8(pan->DamePuntoIniLoop());
        w.U8(pan->DamePuntoFinLoop());
        w.U8(BitsEnvelope(vol));
        w.U8(BitsEnvelope(pan));
        w.Ceros(4);
        w.U16(ins->DameFadeOut());
        w.U16(0);
        // Patched before the sample headers go out, because the size covers the instrument header
        // alone and the reader looks for the sample headers right after it.
        w.ParcheaU32(inicio, static_cast<uint32_t>(w.Pos() - inicio));

        // Kept until all headers are written, as the data follows the last of them. Unused slots
        // in between stay as empty samples, so the indexes in the note map remain valid.
        std::vector<SampleXM> samples(nsamples);
        for (int s = 0; s < nsamples; s++) {
            const C_Sample* sample = ins->DameSample(s);
            if (sample) samples[s] = PreparaSample(sample);
            SampleXM& x = samples[s];
            w.U32(x.longitud);
            w.U32(x.loopini);
            w.U32(x.looplen);
            w.U8(sample ? static_cast<uint8_t>(std::min<int>(sample->DameVolumen(), kVolumenMaximo) / 2) : 0);
            w.I8(sample ? sample->DameFineTune() : 0);
            w.U8(x.tipo);
            w.U8(sample ? sample->DamePan() : 0);
            w.I8(sample ? sample->DameRelNota() : 0);
            w.U8(0);
            Texto(w, sample ? sample->GetName() : nullptr, 22, 22);
        }
        // Must run in the same order as the headers, because the file gives lengths but no data
        // offsets.
        for (const SampleXM& x : samples) {
            if (x.dieciseis) {
                int16_t previo = 0;
                for (float m : x.mono) {
                    const int16_t v = static_cast<int16_t>(Redondea(m, -32768, 32767));
                    // The difference is cut to 16 bits on purpose. From 30000 to -30000 it is
                    // -60000, stored as 5536; the reader adds 30000 + 5536 = 35536, which as a
                    // signed value is -30000 again.
                    w.U16(static_cast<uint16_t>(v - previo));
                    previo = v;
                }
            } else {
                int8_t previo = 0;
                for (float m : x.mono) {
                    // Exact here, since this branch is taken when every value is a multiple of
                    // 256.
                    const int8_t v = static_cast<int8_t>(Redondea(m * (1.0f / 256.0f), -128, 127));
                    w.U8(static_cast<uint8_t>(v - previo));
                    previo = v;
                }
            }
        }
    }
    salida.swap(w.Datos());
    return true;
}

// The module is built completely in memory before the path is used, so a song that cannot be
// expressed as XM fails without touching the file. Returns 0 on success and 1 with the reason in
// error.
int CSaverXM::Save(const char* path, C_Cancion* song) {
    error.clear();
    std::vector<uint8_t> datos;
    if (!Escribe(song, datos, &error)) return 1;
    if (!GuardaFicheroSeguro(path, datos)) {
        error = "Cannot write the file";
        return 1;
    }
    return 0;
}
