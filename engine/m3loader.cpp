/*
 * Turns a chunked song file, or a standalone instrument file, into the engine's objects. LeeModulo
 * gives the song in cancion its defaults, checks the header, then cuts out each chunk as a reader
 * of its own and passes it to the Lee method for its kind and version. Chunks of an unknown kind
 * or version are skipped and noted in nuevoschunks, and past the header short data does not fail
 * the load. LeeCuerpoInstrumento serves both file kinds. The song methods write through cancion,
 * so an entry point has to set it, and errores, before LeeModulo runs.
 */
#include "engine/m3loader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/cancion.h"
#include "plugins/host/plugin.h"

namespace {

constexpr uint16_t kTipoCabecera = 0xFFFE;
constexpr uint16_t kTipoFin = 0xFFFF;
constexpr uint16_t kTipoInfo = 1;
constexpr uint16_t kTipoPatrones = 2;
constexpr uint16_t kTipoInstrumentos = 3;
constexpr uint16_t kTipoMultiFX = 4;
constexpr uint16_t kTipoMixer = 5;
constexpr uint16_t kTipoSynths = 6;

// Compared with the high byte of a 16-bit id, so 0xFF00 to 0xFFFF all end a pattern's channel
// list.
constexpr uint8_t kTipoFinCanales = 0xFF;
constexpr uint16_t kIdCanal = 0x0101;

const char kMagiaCancion[] = "REVI3";
const char kMagiaInstrumentoV1[] = "VXRI";
const char kMagiaInstrumentoV3[] = "XVXRI0003";

// A 32-bit id holds the kind in its high half and the version in its low half: 0x00030001 is kind
// 3 (instruments), version 1.
uint16_t Tipo(uint32_t id) { return static_cast<uint16_t>(id >> 16); }
uint16_t Version(uint32_t id) { return static_cast<uint16_t>(id & 0xFFFF); }

// The body of a chunk as a reader of its own: whatever the body does, the walk over the list
// resumes right after it. A length past the end of the parent only reaches that end.
CLectorBytes Corta(CLectorBytes& r, size_t longitud) {
    // With 10 bytes left and a stored length of 50 the sub-reader gets 10 and the parent is used
    // up, so the next header read ends the walk.
    const size_t n = std::min(longitud, r.Quedan());
    CLectorBytes sub(r.Puntero(), n);
    r.Salta(n);
    return sub;
}

// How many values of this size the rest of the data can hold: counts from the file never make
// a loop or an array longer than that.
uint32_t CabenEnResto(const CLectorBytes& r, uint32_t cuenta, size_t tamvalor) {
    // With 10 bytes left and 4-byte values, 2 fit: a count of 1000 becomes 2 and a count of 1
    // stays 1. The cast loses nothing, because caben is then no larger than the 32-bit count.
    const size_t caben = r.Quedan() / tamvalor;
    return cuenta < caben ? cuenta : static_cast<uint32_t>(caben);
}

std::vector<float> LeeParametros(CLectorBytes& r) {
    // The room is measured inside CabenEnResto, after the count itself has been read: a count of 5
    // followed by 12 bytes gives 3 values.
    const uint32_t n = CabenEnResto(r, r.U32(), 4);
    std::vector<float> v(n);
    for (uint32_t i = 0; i < n; i++) v[i] = r.F32();
    return v;
}

std::string NombreFichero(const std::string& path) {
    // Only a backslash separates folders here; a path without one comes back whole.
    const size_t barra = path.find_last_of('\\');
    return barra == std::string::npos ? path : path.substr(barra + 1);
}

// A library named by the file is looked up by its file name in the trusted plug-in folders
// only; the stored path itself is kept as it was.
CEffect* CargaEfecto(const std::string& path, int rate) { return LoadEffectGuardado(path.c_str(), rate); }

CSynth* CargaSynth(const std::string& path, int rate) { return LoadSynthGuardado(path.c_str(), rate); }

bool EmpiezaPor(const uint8_t* datos, size_t tam, const char* magia) {
    const size_t n = std::strlen(magia);
    // The size is tested first, so memcmp never reads past short data.
    return tam >= n && std::memcmp(datos, magia, n) == 0;
}

// The counts say which slot the next added pattern or instrument takes. After a load they
// must lie past every filled slot, or the next addition would replace a loaded one.
void AjustaCuentas(C_Cancion* c) {
    int ultimo = -1;
    for (int i = 0; i < kMaxPatrones; i++)
        if (c->DamePatron(i)) ultimo = i;
    // The loop ends only because AnyadePatron moves the count on: with slot 3 the last one filled,
    // it runs until the count is 4.
    while (c->DameNumPatrones() <= ultimo) {
        const int k = c->DameNumPatrones();
        if (C_Patron* p = c->DamePatron(k)) {
            // The slot's own pattern is handed in again, so AnyadePatron has to take a pattern the
            // song already holds without freeing it.
            c->AnyadePatron(p);
        } else {
            // A gap gets a temporary pattern to push the count past it, and is then set back to
            // null so that it stays a gap.
            c->AnyadePatron(new C_Patron);
            c->SetPattern(k, nullptr);
        }
    }
    // Starting again from -1 means a song without instruments skips the loop below, since a count
    // of 0 is already above it.
    ultimo = -1;
    for (int i = 0; i < kMaxInstrumentos; i++)
        if (c->DameInstrumento(i)) ultimo = i;
    while (c->DameNumInstrumentos() <= ultimo) {
        const int k = c->DameNumInstrumentos();
        if (C_Instrumento* ins = c->DameInstrumento(k)) {
            c->AnyadeInstrumento(ins);
        } else {
            c->AnyadeInstrumento(new C_Instrumento);
            c->PonInstrumento(static_cast<unsigned short>(k), nullptr);
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Helpers

std::string C_LoaderM3::LoadStr(CLectorBytes& r) {
    // The text ends at the first zero byte or, without one, at the end of the data. The zero is
    // skipped but not returned: "ab" and its zero move the reader by 3 and give 2 characters.
    const uint8_t* inicio = r.Puntero();
    const size_t quedan = r.Quedan();
    const void* nul = std::memchr(inicio, 0, quedan);
    const size_t n = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - inicio) : quedan;
    std::string s(reinterpret_cast<const char*>(inicio), n);
    r.Salta(nul ? n + 1 : n);
    return s;
}

bool C_LoaderM3::ReadChunkHeader(CLectorBytes& r, uint32_t& id, uint32_t& longitud) {
    // A tail too short for a header is used up and ends the walk, so a list without an end chunk
    // stops here. id and longitud keep their old values.
    if (r.Quedan() < 8) {
        r.Salta(r.Quedan());
        return false;
    }
    id = r.U32();
    longitud = r.U32();
    return true;
}

// The short header of a pattern's channel chunks: 16-bit id and length, 4 bytes together, so a
// body has at most 65535 bytes.
bool C_LoaderM3::ReadChunkHeaderW(CLectorBytes& r, uint16_t& id, uint16_t& longitud) {
    if (r.Quedan() < 4) {
        r.Salta(r.Quedan());
        return false;
    }
    id = r.U16();
    longitud = r.U16();
    return true;
}

void C_LoaderM3::Error(const char* formato, const std::string& texto) {
    if (!errores) return;
    char mensaje[256];
    // formato must hold exactly one %s, for texto. A long message is cut to 255 characters, which
    // is also what an entry of the record can hold.
    std::snprintf(mensaje, sizeof mensaje, formato, texto.c_str());
    errores->Anyade(mensaje);
}

// ---------------------------------------------------------------------------------------------
// Entry points

bool C_LoaderM3::Is(const char* path) {
    if (!path) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    // 4 bytes of id, 4 of length and the 5 characters of the magic, which therefore starts at
    // offset 8. A shorter file is refused.
    uint8_t b[13];
    const bool leido = std::fread(b, 1, sizeof b, f) == sizeof b;
    std::fclose(f);
    if (!leido) return false;
    CLectorBytes r(b, sizeof b);
    const uint32_t id = r.U32();
    // LeeModulo makes the same test on kind, version and magic, so the two must change together.
    return Tipo(id) == kTipoCabecera && Version(id) <= 1 && std::memcmp(b + 8, kMagiaCancion, 5) == 0;
}

C_Cancion* C_LoaderM3::Load(const char* path, TLoaderModsError* errors) {
    errores = errors;
    // LoadModule fills this member and returns 1 when it is null, so the song has to be made
    // first.
    cancion = new C_Cancion;
    if (LoadModule(path) != 0) {
        delete cancion;
        cancion = nullptr;
        return nullptr;
    }
    C_Cancion* c = cancion;
    cancion = nullptr;
    return c;
}

C_Cancion* C_LoaderM3::LoadDesdeMemoria(const uint8_t* datos, size_t tam, TLoaderModsError* errors) {
    errores = errors;
    cancion = new C_Cancion;
    // A null pointer is read as empty data, which fails the header test and so ends in null like
    // any other bad song.
    CLectorBytes r(datos, datos ? tam : 0);
    const int res = LeeModulo(r);
    C_Cancion* c = cancion;
    cancion = nullptr;
    if (res != 0) {
        delete c;
        return nullptr;
    }
    return c;
}

// Returns 0 on success, 1 when there is no song to fill or the file cannot be read, and 2 when the
// header is wrong. The song itself stays in cancion, and Load frees it on failure.
int C_LoaderM3::LoadModule(const char* path) {
    std::vector<uint8_t> datos;
    if (!cancion || !LeeFicheroEntero(path, datos)) return 1;
    CLectorBytes r(datos);
    return LeeModulo(r);
}

int C_LoaderM3::LeeModulo(CLectorBytes& r) {
    C_Cancion* c = cancion;
    // What a fresh song has; an older or shorter file keeps whatever it does not mention.
    c->PonBPM(125);
    c->PonTempo(6);
    c->PonNumCanales(10);
    // Zeros with a length of 1 make an order list that names pattern 0 alone.
    const uint8_t ceros[kMaxOrdenes] = {};
    c->PonListaOrdenPatrones(ceros);
    c->PonTamOrdenPatrones(1);
    c->PonRestart(0);
    // One 64-line pattern is added up front, so a file without a pattern chunk still has one.
    C_Patron* defecto = new C_Patron;
    defecto->PonNumLineas(64);
    c->AnyadePatron(defecto);

    uint32_t id = 0, longitud = 0;
    if (!ReadChunkHeader(r, id, longitud)) return 2;
    if (Tipo(id) != kTipoCabecera || Version(id) > 1) return 2;
    // The header's body is read straight from r and its stored length is not used. The first chunk
    // is expected at offset 17: 8 bytes of header, 5 of magic and 4 of writer version.
    char magia[5];
    r.Bytes(magia, sizeof magia);
    if (r.Fallo() || std::memcmp(magia, kMagiaCancion, 5) != 0) return 2;
    r.U32();  // writer version: nothing depends on it

    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes sub = Corta(r, longitud);
        const uint16_t v = Version(id);
        // A chunk that was handled leaves by continue; a break means its kind or version is not
        // known and leads to nuevoschunks. Corta has already moved r past the body, so skipping
        // needs no more work.
        switch (Tipo(id)) {
            case kTipoInfo:
                if (v >= 1 && v <= 3) {
                    LeeInfo(sub, v);
                    continue;
                }
                break;
            case kTipoPatrones:
                if (v == 1) {
                    LeePatrones(sub);
                    continue;
                }
                break;
            case kTipoInstrumentos:
                if (v == 1) {
                    LeeInstrumentos(sub);
                    continue;
                }
                break;
            case kTipoMultiFX:
                if (v == 1) {
                    LeeEfectos(sub);
                    continue;
                }
                break;
            case kTipoMixer:
                if (v == 1 || v == 2) {
                    LeeMixer(sub, v);
                    continue;
                }
                break;
            case kTipoSynths:
                if (v == 1) {
                    LeeSynths(sub);
                    continue;
                }
                break;
            default:
                break;
        }
        nuevoschunks = 1;
    }

    AjustaCuentas(c);
    c->Revisar();
    return 0;
}

C_Instrumento* C_LoaderM3::LoadInstrument(const char* path) {
    std::vector<uint8_t> datos;
    if (!LeeFicheroEntero(path, datos)) return nullptr;
    return LoadInstrumentDesdeMemoria(datos.data(), datos.size());
}

C_Instrumento* C_LoaderM3::LoadInstrumentDesdeMemoria(const uint8_t* datos, size_t tam) {
    if (!datos) return nullptr;
    int version;
    size_t inicio;
    // In a standalone file a magic text takes the place of the chunk header and fixes the body
    // version at 1 or 3. Neither text is the start of the other, so the order of the tests does
    // not matter.
    if (EmpiezaPor(datos, tam, kMagiaInstrumentoV1)) {
        version = 1;
        inicio = std::strlen(kMagiaInstrumentoV1);
    } else if (EmpiezaPor(datos, tam, kMagiaInstrumentoV3)) {
        version = 3;
        inicio = std::strlen(kMagiaInstrumentoV3);
    } else {
        return nullptr;
    }
    CLectorBytes r(datos + inicio, tam - inicio);
    C_Instrumento* ins = new C_Instrumento;
    LeeCuerpoInstrumento(r, ins, version);
    // The body parser stores file values as they come: a note map entry of 200 stays until Revisar
    // turns it into 0.
    ins->Revisar();
    return ins;
}

// ---------------------------------------------------------------------------------------------
// Info and patterns

void C_LoaderM3::LeeInfo(CLectorBytes& r, int version) {
    cancion->PonNombre(LoadStr(r).c_str());
    // Values read and not stored keep the reader in step with the layout; leaving one out would
    // shift all the fields after it.
    LoadStr(r);
    const std::string comentarios = LoadStr(r);
    // The copy includes the closing zero. It is not freed here, so PonComments has to take the
    // array over.
    char* texto = new char[comentarios.size() + 1];
    std::memcpy(texto, comentarios.c_str(), comentarios.size() + 1);
    cancion->PonComments(texto);
    LoadStr(r);
    r.U32();
    r.U32();
    const uint8_t bpm = r.U8();
    const uint8_t tempo = r.U8();
    const uint8_t canales = r.U8();
    // A chunk cut short keeps the defaults rather than taking zeros.
    if (r.Fallo()) return;
    cancion->PonBPM(bpm);
    cancion->PonTempo(tempo);
    cancion->PonNumCanales(canales);
    if (version >= 2) cancion->SetGfxEffectDLLName(LoadStr(r).c_str());
    if (version >= 3) r.U32();
}

void C_LoaderM3::LeePatrones(CLectorBytes& r) {
    r.U8();  // channel count: the info chunk sets it
    // Read into a local array first, so that a chunk cut short leaves the song's default order
    // list alone.
    uint8_t orden[kMaxOrdenes];
    r.Bytes(orden, sizeof orden);
    const uint8_t tam = r.U8();
    const uint8_t restart = r.U8();
    if (r.Fallo()) return;
    cancion->PonListaOrdenPatrones(orden);
    // The length is stored in one byte; a full list of 256 entries comes out as 0.
    cancion->PonTamOrdenPatrones(tam == 0 ? kMaxOrdenes : tam);
    cancion->PonRestart(restart);

    uint32_t id, longitud;
    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes sub = Corta(r, longitud);
        // Kind 1 and version 1 in a single comparison.
        if (id == 0x00010001u)
            LeePatron(sub);
        else
            nuevoschunks = 1;
    }
}

void C_LoaderM3::LeePatron(CLectorBytes& r) {
    const uint8_t slot = r.U8();
    const uint16_t lineas = r.U16();
    if (r.Fallo()) return;
    C_Patron* patron = new C_Patron;
    // Patterns hold 1 to 256 lines; a stored count outside that is brought to the nearest end.
    patron->PonNumLineas(std::clamp<int>(lineas, 1, kMaxLineasPatron));

    uint16_t id, longitud;
    while (ReadChunkHeaderW(r, id, longitud)) {
        if ((id >> 8) == kTipoFinCanales) break;
        CLectorBytes sub = Corta(r, longitud);
        if (id == kIdCanal)
            LeeCanal(sub, patron);
        else
            nuevoschunks = 1;
    }
    // The song gets the pattern once its channels are read; a channel without a chunk stays as the
    // new C_Patron made it.
    cancion->SetPattern(slot, patron);
}

void C_LoaderM3::LeeCanal(CLectorBytes& r, C_Patron* patron) {
    // The last row is stored ahead of the first and both count: ultima 63 with primera 0 means 64
    // cells, and primera above ultima means none.
    const uint8_t canal = r.U8();
    const uint8_t ultima = r.U8();
    const uint8_t primera = r.U8();
    C_Canal* track = patron->DameCanal(canal);
    // A channel the pattern does not have is dropped whole. r covers just this chunk, so the
    // unread rest does not disturb the walk in LeePatron.
    if (!track) return;
    // fila is an int because ultima can be 255: an 8-bit counter would wrap to 0 and never pass
    // it. Fin stops the loop when the data runs out early.
    for (int fila = primera; fila <= ultima && !r.Fin(); fila++) {
        C_PosTrack celda;
        const uint8_t b = r.U8();
        // A set top bit marks a packed cell, whose low five bits say which fields follow, in this
        // fixed order; the others keep the defaults of a new C_PosTrack. 0x83 is followed by
        // effect and note, 0x8A by note and a two-byte volume.
        if (b & 0x80) {
            if (b & 0x01) celda.efecto = r.U8();
            if (b & 0x02) celda.nota = r.U8();
            if (b & 0x04) celda.instrumento = r.U8();
            if (b & 0x08) celda.volumen = r.U16();
            if (b & 0x10) celda.parametro = r.U8();
        } else {
            // Without the top bit the byte is the effect itself, so this form reaches only effects
            // 0 to 127; a higher one needs the packed form with bit 0x01.
            celda.efecto = b;
            celda.nota = r.U8();
            celda.instrumento = r.U8();
            celda.volumen = r.U16();
            celda.parametro = r.U8();
        }
        // Rows past the pattern's end are read and dropped.
        if (C_PosTrack* destino = track->DamePosTrack(fila)) *destino = celda;
    }
}

// ---------------------------------------------------------------------------------------------
// Instruments

void C_LoaderM3::LeeInstrumentos(CLectorBytes& r) {
    uint32_t id, longitud;
    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes sub = Corta(r, longitud);
        const uint16_t v = Version(id);
        if (Tipo(id) != 1 || v < 1 || v > 4) {
            nuevoschunks = 1;
            continue;
        }
        // The slot belongs to the song's chunk and not to the instrument body, which is why it is
        // read here: a standalone file has none.
        const uint8_t slot = sub.U8();
        C_Instrumento* ins = new C_Instrumento;
        LeeCuerpoInstrumento(sub, ins, v);
        // Slots from 128 do not exist: PonInstrumento frees the instrument.
        cancion->PonInstrumento(slot, ins);
    }
}

void C_LoaderM3::LeeCuerpoInstrumento(CLectorBytes& r, C_Instrumento* ins, int version) {
    ins->PonNombre(LoadStr(r).c_str());
    r.Bytes(ins->mapa, kNumNotasMapa);
    ins->PonFadeOut(r.U16());
    r.Salta(4);
    ins->PonMuted(r.U8());
    ins->PonWaveOutOn(r.U8());
    ins->SetNoteDeath(r.U8());
    ins->gain = r.F32();

    C_FiltroIns* f = ins->DameFiltro();
    C_InstrMIDI& m = ins->midi;
    // Version 1 has a filter layout of its own. It carries the oscillator positions, which later
    // versions lack, while tipo, oscforma and qoscforma keep the values Reset gave them.
    if (version == 1) {
        r.U32();  // type: only a loaded synth makes a synth instrument
        f->on = r.U8();
        f->cutoff = r.F32();
        f->cutoffamp = r.F32();
        r.U8();
        r.U32();
        f->oscfrec = r.F32();
        f->oscpos = r.F32();
        r.U8();
        r.U32();
        f->q = r.F32();
        f->qamp = r.F32();
        r.U8();
        r.U32();
        f->qoscfrec = r.F32();
        f->qoscpos = r.F32();
        r.U8();
        r.U32();
    } else {
        const float balance = r.F32();
        const int16_t transpose = r.I16();
        const int16_t tune = r.I16();
        // Version 2 holds these three values as well, but they are read and dropped: balance stays
        // at 0.5, transpose and tune at 0.
        if (version >= 3) {
            // The file centres balance on 0 and the engine on 0.5, so a stored -0.5 becomes 0 and
            // 0.5 becomes 1.
            ins->balance = balance + 0.5f;
            ins->transpose = transpose;
            ins->tune = tune;
        }
        r.U32();  // type
        // All 64 entries have to be read to reach the filter fields, though only the first 20 are
        // kept.
        uint8_t remap[64];
        r.Bytes(remap, sizeof remap);
        for (int i = 0; i < kNumPatEfectos; i++) ins->pateffects[i] = remap[i];
        f->on = r.U8();
        f->cutoff = r.F32();
        f->cutoffamp = r.F32();
        f->oscforma = r.I32();
        f->oscfrec = r.F32();
        f->q = r.F32();
        f->qamp = r.F32();
        f->qoscforma = r.I32();
        f->qoscfrec = r.F32();
        f->tipo = r.I32();
    }

    // Version 4 starts with two more fields and holds all 16 controllers. Older bodies hold one,
    // and the other 15 keep kSinControlador from the constructor.
    if (version >= 4) {
        ins->synthdevice = r.U8();
        m.synth = r.U8();
        m.banco = r.U16();
        m.bancoset = r.U8();
        m.canal = r.U8();
        r.Bytes(m.controladores, kNumControladoresMIDI);
    } else {
        m.banco = r.U16();
        m.bancoset = r.U8();
        m.canal = r.U8();
        m.controladores[0] = r.U8();
    }
    m.device = r.U8();
    m.on = r.U8();
    m.pan = r.U8();
    m.panset = r.U8();
    m.programa = r.U8();
    m.transpose = r.I8();
    m.velocidadset = r.U8();
    m.velocidad = r.U8();

    // A send takes 5 bytes in version 1, 13 in versions 2 and 3, and 6 in version 4. Before
    // version 4 destino keeps the constructor's value, send i to effect slot i.
    for (int i = 0; i < kNumEnviosInstr; i++) {
        ins->envios[i].on = r.U8();
        ins->envios[i].nivel = r.F32();
        if (version >= 4)
            ins->envios[i].destino = r.U8();
        else if (version >= 2)
            r.Salta(8);
    }
    if (version == 3) r.Salta(1 + 5 * 4 + 1);
    if (version >= 3) {
        // Replaces the wave output setting read near the start of the body, and the sense is
        // reversed: a nonzero byte turns it off.
        ins->PonWaveOutOn(r.U8() ? 0 : 1);
        r.Bytes(ins->subgrupos, kNumSubGrupos);
        r.Salta(3 + 6 * 4);
    }

    LeeSubchunksInstrumento(r, ins);
}

void C_LoaderM3::LeeSubchunksInstrumento(CLectorBytes& r, C_Instrumento* ins) {
    uint32_t id, longitud;
    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes sub = Corta(r, longitud);
        const uint16_t v = Version(id);
        // Kinds are numbered anew in each list: 1 is a sample here, but the info chunk at the top
        // level.
        if (Tipo(id) == 1 && v == 1)
            LeeSample(sub, ins);
        else if (Tipo(id) == 2 && (v == 1 || v == 2))
            LeeEnvelope(sub, ins, v);
        else if (Tipo(id) == 3 && v == 1)
            LeeSynthInstrumento(sub, ins);
        else
            nuevoschunks = 1;
    }
}

void C_LoaderM3::LeeSample(CLectorBytes& r, C_Instrumento* ins) {
    const uint8_t slot = r.U8();
    C_Sample* s = new C_Sample;
    s->PonNombre(LoadStr(r).c_str());
    s->PonVolumen(r.U8());
    s->PonPan(r.U8());
    s->PonFineTune(r.I8());
    s->PonRelNota(r.I8());
    s->PonBitsOriginales(r.U8());
    s->PonLoopIni(r.U32());
    s->PonLoopFin(r.U32());
    s->PonTipoLoop(r.U8());

    uint32_t id, longitud;
    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes d = Corta(r, longitud);
        const uint16_t v = Version(id);
        if (Tipo(id) != 1 || v < 1 || v > 3) {
            nuevoschunks = 1;
            continue;
        }
        const uint32_t cuenta = d.U32();
        const uint8_t canales = d.U8();
        if (d.Fallo()) continue;  // not even the count is there
        // The version picks the stored format: 4-byte floats, 16-bit integers or 8-bit integers.
        // The last are multiplied by 256 to reach the 16-bit scale, so -128 becomes -32768 and 127
        // becomes 32512.
        const size_t tamvalor = v == 1 ? 4 : v == 2 ? 2 : 1;
        // A count larger than the bytes that follow only gets the values that are there.
        uint32_t n = std::min(CabenEnResto(d, cuenta, tamvalor), kMaxValoresSample);
        // Clearing the lowest bit turns 7 values into 6, so a cut chunk leaves no left value
        // without its right one.
        if (canales != 1) n &= ~1u;  // stereo values come in pairs
        // An empty body still gets an array of one element. When memory runs out the data is
        // skipped, and the sample keeps its other fields.
        float* valores = new (std::nothrow) float[n ? n : 1];
        if (!valores) continue;
        for (uint32_t i = 0; i < n; i++) {
            if (v == 1)
                valores[i] = d.F32();
            else if (v == 2)
                valores[i] = static_cast<float>(d.I16());
            else
                valores[i] = static_cast<float>(d.I8()) * 256.0f;
        }
        // The array is not freed here, so PonMuestra has to take it over. n counts single values,
        // not stereo pairs.
        s->PonMuestra(valores, n, canales, true);
    }

    // Slots from 16 up have no place in the instrument. Below that PonSample accepts the slot and
    // returns what was there, such as a sample from an earlier chunk with the same number, which
    // is then freed.
    if (slot >= kMaxSamplesInstrumento) {
        delete s;
        return;
    }
    // The fields are read already, so the slot must not reset volume and relative note.
    delete ins->PonSample(slot, s, true);
    // Slot 5 in an instrument with a count of 2 raises it to 6. The count is never lowered, so
    // samples may come in any order.
    if (ins->DameNumSamples() <= slot) ins->PonNumSamples(slot + 1);
}

void C_LoaderM3::LeeEnvelope(CLectorBytes& r, C_Instrumento* ins, int version) {
    // Version 1 has no number byte, so its envelopes go to number 0 of their kind.
    const int indice = version >= 2 ? r.U8() : 0;
    const int tipo = r.U8();
    // Numbers outside the instrument's envelopes are read into a scratch one and dropped.
    C_Enveloppe descarte;
    // The file counts kinds from 1, so 1 is ENV_VOLUMEN. A stored 0 becomes -1, for which
    // DameEnvelope answers null.
    C_Enveloppe* env = ins->DameEnvelope(tipo - 1, indice);
    if (!env) env = &descarte;
    env->PonActivo(r.U8());
    const uint8_t puntos = r.U8();
    // Every stored point is read, even past the twelfth, because the sustain and loop fields come
    // after them.
    for (int i = 0; i < puntos; i++) {
        const uint16_t x = r.U16();
        const uint16_t y = r.U16();
        env->PonPunto(i, x, y);  // points past the twelfth are dropped
    }
    // A stored 20 becomes 12. A 0 is kept here, and the envelope's Revisar later raises it to 1.
    env->PonNumPuntos(std::min<uint8_t>(puntos, kMaxPuntosEnv));
    env->PonSustainActivo(r.U8());
    env->PonPuntoSustain(r.U8());
    env->PonLoopActivo(r.U8());
    env->PonPuntoIniLoop(r.U8());
    env->PonPuntoFinLoop(r.U8());
}

void C_LoaderM3::LeeSynthInstrumento(CLectorBytes& r, C_Instrumento* ins) {
    const std::string path = LoadStr(r);
    // True means that no synth could be made. The instrument's name then gives way to the message,
    // cut to fit, and the rest of the chunk is left unread.
    if (ins->LoadSynth(path.c_str(), samplerate)) {
        char nombre[C_Instrumento::kMaxNombre];
        std::snprintf(nombre, sizeof nombre, "ERROR SYNTH: %s", path.c_str());
        ins->PonNombre(nombre);
        return;
    }
    r.U32();
    r.U8();
    r.U8();
    const std::vector<float> params = LeeParametros(r);
    // GetSynth is not null here, since a failed LoadSynth has already returned.
    for (size_t i = 0; i < params.size(); i++) ins->GetSynth()->SetParameter(static_cast<int>(i), params[i]);
}

// ---------------------------------------------------------------------------------------------
// Effects, mixer, synths

void C_LoaderM3::LeeEfectos(CLectorBytes& r) {
    uint32_t id, longitud;
    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes sub = Corta(r, longitud);
        if (Tipo(id) == 1 && (Version(id) == 1 || Version(id) == 2))
            LeeEfecto(sub, Version(id));
        else
            nuevoschunks = 1;
    }
}

void C_LoaderM3::LeeEfecto(CLectorBytes& r, int version) {
    const uint8_t slot = r.U8();
    const std::string path = LoadStr(r);
    const std::string nombre = LoadStr(r);
    const uint8_t on = r.U8();
    float gain = 0.8f, balance = 0.5f;
    uint8_t mute = 0;
    if (version >= 2) {
        gain = r.F32();
        balance = r.F32();
        mute = r.U8();
    }
    const std::vector<float> params = LeeParametros(r);

    CEffect* e = CargaEfecto(path, samplerate);
    if (!e) {
        // A missing library costs only this effect; the song goes on loading. From version 2 on
        // the message names just the file, for version 1 the whole stored path.
        Error("Can't load effect %s", version >= 2 ? NombreFichero(path) : path);
        return;
    }
    // A version 1 effect keeps the name, gain, balance and mute it was loaded with.
    if (version >= 2) e->SetName(nombre.c_str());
    e->SetOn(on != 0);
    if (version >= 2) {
        e->gain = gain;
        e->balance = balance;
        e->mute = mute != 0;
    }
    for (size_t i = 0; i < params.size(); i++) e->SetParameter(static_cast<int>(i), params[i]);
    cancion->PonEfecto(slot, e);
}

void C_LoaderM3::LeeMixer(CLectorBytes& r, int version) {
    const float amplificacion = r.F32();
    if (r.Fallo()) return;
    cancion->PonAmplificacion(amplificacion);
    if (version < 2) return;
    // Each record is taken only when the chunk holds all of it.
    for (int g = 0; g < kNumSubGrupos; g++) {
        // Filled as a local record, so a chunk that ends halfway leaves this group and the ones
        // after it as the song had them.
        C_SubGrupo leido;
        leido.on = r.U8();
        leido.gain = r.F32();
        leido.balance = r.F32();
        for (int j = 0; j < kNumRutas; j++) {
            leido.envioon[j] = r.U8();
            leido.envionivel[j] = r.F32();
            leido.enviodestino[j] = r.U8();
        }
        if (r.Fallo()) return;
        *cancion->DameSubGrupo(g) = leido;
    }
    for (int e = 0; e < kNumEfectosEnvio; e++) {
        C_RutaEfecto leida;
        for (int j = 0; j < kNumRutas; j++) {
            leida.on[j] = r.U8();
            // The target is a 32-bit value here but a single byte in the group records above.
            leida.destino[j] = r.I32();
            leida.nivel[j] = r.F32();
        }
        if (r.Fallo()) return;
        *cancion->DameRuta(e) = leida;
    }
}

void C_LoaderM3::LeeSynths(CLectorBytes& r) {
    uint32_t id, longitud;
    while (ReadChunkHeader(r, id, longitud)) {
        if (Tipo(id) == kTipoFin) break;
        CLectorBytes sub = Corta(r, longitud);
        if (id == 0x00010001u)
            LeeSynth(sub);
        else
            nuevoschunks = 1;
    }
}

void C_LoaderM3::LeeSynth(CLectorBytes& r) {
    const uint8_t slot = r.U8();
    const std::string path = LoadStr(r);
    CSynth* s = CargaSynth(path, samplerate);
    const std::string nombre = LoadStr(r);
    const std::vector<float> params = LeeParametros(r);
    const uint8_t muted = r.U8();
    C_InstrEf envios[kNumEnviosInstr];
    for (C_InstrEf& e : envios) {
        e.on = r.U8();
        e.nivel = r.F32();
        e.destino = r.U8();
    }
    // The same shift as for instruments: 0 in the file is the centre, 0.5 here.
    const float balance = r.F32() + 0.5f;
    const float gain = r.F32();
    const uint8_t midionly = r.U8();
    uint8_t grupos[kNumSubGrupos];
    r.Bytes(grupos, sizeof grupos);

    // Tested after all the fields are read; a synth that is missing leaves its message and the
    // load goes on.
    if (!s) {
        Error("Can't load Synth %s", NombreFichero(path));
        return;
    }
    s->SetName(nombre.c_str());
    for (size_t i = 0; i < params.size(); i++) s->SetParameter(static_cast<int>(i), params[i]);
    // Only an exact 1 mutes the synth, and only an exact 1 in midionly turns its wave output off;
    // the group flags take any nonzero value.
    s->muted = muted == 1;
    for (int i = 0; i < kNumEnviosInstr; i++) s->envios[i] = envios[i];
    s->balance = balance;
    s->gain = gain;
    s->waveout = midionly != 1;
    for (int i = 0; i < kNumSubGrupos; i++) s->subgrupos[i] = grupos[i] != 0;
    cancion->PonSynth(slot, s);
}
