/*
 * Turns a song or a single instrument into a byte image of nested chunks, then writes that image
 * to a path or an open stream. The writers append to one shared buffer, out, so the order of the
 * calls is the order of the file and the fields carry no tags of their own. A chunk is opened with
 * a zero length, filled, and closed by patching that length from the bytes written since. Songs go
 * section by section, each section walking its slots and skipping the empty ones. One instrument
 * body writer serves both songs and instrument files, with a version number choosing between two
 * layouts.
 */
#include "engine/m3saver.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/cancion.h"
#include "plugins/host/plugin.h"

namespace {

// Type in the high 16 bits, version in the low ones: 0x00010003 is type 1, version 3. A change to
// the layout of a chunk needs a new version here, since its fields are told apart only by
// position.
constexpr uint32_t kIdCabecera = 0xFFFE0001u;
constexpr uint32_t kIdInfo = 0x00010003u;
constexpr uint32_t kIdPatrones = 0x00020001u;
constexpr uint32_t kIdInstrumentos = 0x00030001u;
constexpr uint32_t kIdMultiFX = 0x00040001u;
constexpr uint32_t kIdMixer = 0x00050002u;
constexpr uint32_t kIdSynths = 0x00060001u;
constexpr uint32_t kIdFin = 0xFFFF0001u;

// Nested ids mean something only inside their parent: pattern, sample and synth all share
// 0x00010001, and the enclosing chunk tells them apart.
constexpr uint32_t kIdPatron = 0x00010001u;
constexpr uint16_t kIdCanal = 0x0101;
constexpr uint16_t kIdFinCanales = 0xFF01;
constexpr uint32_t kIdInstrumentoV4 = 0x00010004u;
constexpr uint32_t kIdSample = 0x00010001u;
constexpr uint32_t kIdDatosSample = 0x00010000u;  // plus the encoding version
constexpr uint32_t kIdEnvelope = 0x00020002u;
constexpr uint32_t kIdSynthInstrumento = 0x00030001u;
constexpr uint32_t kIdEfecto = 0x00010002u;
constexpr uint32_t kIdSynth = 0x00010001u;

const char kMagiaInstrumento[] = "XVXRI0003";

// Plug-ins answer whatever they like; a negative count means nothing to store.
int NumParams(int n) { return n < 0 ? 0 : n; }

}  // namespace

// Measures the growth of the buffer, so the result counts every byte the string took there, not
// just its visible characters.
size_t CM3Saver::SaveStr(const char* texto) {
    const size_t antes = out.Pos();
    out.Cadena(texto);
    return out.Pos() - antes;
}

// Returns the position of the length field, not of the chunk. The caller keeps it and hands it to
// Cierra once the whole content, nested chunks included, has been written.
size_t CM3Saver::Abre(uint32_t id) {
    out.U32(id);
    const size_t p = out.Pos();
    out.U32(0);
    return p;
}

// The length leaves out the id and the length field itself. With the field at 4 and the buffer now
// at 18, the content is 18 - 4 - 4 = 10 bytes.
void CM3Saver::Cierra(size_t poslongitud) {
    out.ParcheaU32(poslongitud, static_cast<uint32_t>(out.Pos() - poslongitud - 4));
}

size_t CM3Saver::AbreW(uint16_t id) {
    out.U16(id);
    const size_t p = out.Pos();
    out.U16(0);
    return p;
}

// Same sum with a 2-byte field, so the content must stay below 65536 bytes. A cell takes at most 7
// bytes, so even 256 rows give 3 + 256 * 7 = 1795.
void CM3Saver::CierraW(size_t poslongitud) {
    out.ParcheaU16(poslongitud, static_cast<uint16_t>(out.Pos() - poslongitud - 2));
}

// Lists store no count: an end id with zero length closes them, and it must be written before the
// Cierra of the chunk that holds the list.
void CM3Saver::FinLista() {
    out.U32(kIdFin);
    out.U32(0);
}

// ---------------------------------------------------------------------------------------------
// Entry points

std::vector<uint8_t> CM3Saver::ImagenCancion(C_Cancion* song) {
    if (!song) return {};
    CM3Saver s;
    s.GrabaCancion(song);
    // s is local and about to go, so its buffer is moved out instead of copied.
    return std::move(s.out.Datos());
}

// An instrument file has no outer chunk: the signature, the version 3 body, and the end mark of
// its sub-chunk list. A null instrument gives an empty image.
std::vector<uint8_t> CM3Saver::ImagenInstrumento(C_Instrumento* instrument) {
    if (!instrument) return {};
    CM3Saver s;
    // strlen rather than sizeof, so the closing NUL stays out and the body starts right after the
    // ninth character.
    s.out.Bytes(kMagiaInstrumento, std::strlen(kMagiaInstrumento));
    s.GrabaCuerpoInstrumento(instrument, 3);
    return std::move(s.out.Datos());
}

// 0 on success, 1 on a null argument or a failed write. The image is complete in memory before the
// path is touched.
unsigned CM3Saver::Save(const char* path, C_Cancion* song) {
    if (!song || !path) return 1;
    const std::vector<uint8_t> bytes = ImagenCancion(song);
    return GuardaFicheroSeguro(path, bytes) ? 0 : 1;
}

// Writes from the current position of the stream and leaves it open for the caller. On failure
// part of the image may already have been written.
unsigned CM3Saver::Save(FILE* file, C_Cancion* song) {
    if (!song || !file) return 1;
    const std::vector<uint8_t> bytes = ImagenCancion(song);
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return 1;
    // fwrite may only have filled the stdio buffer; flushing here lets a late write error reach
    // the result.
    return std::fflush(file) == 0 ? 0 : 1;
}

unsigned CM3Saver::SaveOnlyInstrument(const char* path, C_Instrumento* instrument) {
    if (!instrument || !path) return 1;
    const std::vector<uint8_t> bytes = ImagenInstrumento(instrument);
    return GuardaFicheroSeguro(path, bytes) ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Song

void CM3Saver::GrabaCancion(C_Cancion* song) {
    out.U32(kIdCabecera);
    // This length is written by hand: 5 bytes of text plus 4 of writer version. It must change
    // along with either of them.
    out.U32(9);
    out.Bytes("REVI3", 5);
    out.U32(kVersionEscritorM3);

    GrabaInfo(song);
    GrabaPatrones(song);
    GrabaInstrumentos(song);
    GrabaEfectos(song);
    GrabaMixer(song);
    GrabaSynths(song);

    out.U32(kIdFin);
    out.U32(0);
}

void CM3Saver::GrabaInfo(C_Cancion* song) {
    const size_t l = Abre(kIdInfo);
    SaveStr(song->DameNombre());
    SaveStr("");
    SaveStr(song->DameComments());
    SaveStr("");
    // These constants take nothing from the song but hold their place: without them BPM and all
    // that follows would shift.
    out.U32(0);
    out.U32(0);
    // One byte each, so BPM, tempo and channel count must lie between 0 and 255 to be stored
    // whole.
    out.U8(static_cast<uint8_t>(song->DameBPM()));
    out.U8(static_cast<uint8_t>(song->DameTempo()));
    out.U8(static_cast<uint8_t>(song->DameNumCanales()));
    SaveStr(song->DameGfxEffectDLLName());
    out.U32(kVersionEscritorM3);
    Cierra(l);
}

void CM3Saver::GrabaPatrones(C_Cancion* song) {
    const size_t l = Abre(kIdPatrones);
    out.U8(static_cast<uint8_t>(song->DameNumCanales()));
    // The whole order table goes out, used or not, so its size is fixed; the length byte after it
    // tells how many entries count.
    out.Bytes(song->DameListaOrdenPatrones(), kMaxOrdenes);
    // A full list of 256 entries does not fit the byte: it goes out as 0 and the reader knows.
    out.U8(static_cast<uint8_t>(song->DameTamOrdenPatrones() & 0xFF));
    out.U8(static_cast<uint8_t>(song->DameRestart()));

    // Keeps the channel loop within the channels a pattern has, whatever number the song gives.
    const int canales = std::clamp(song->DameNumCanales(), 0, kCanalesPatron);
    for (int p = 0; p < kMaxPatrones; p++) {
        C_Patron* patron = song->DamePatron(p);
        if (!patron) continue;
        const size_t lp = Abre(kIdPatron);
        // The pattern carries its own number, so the ones skipped above leave gaps that survive in
        // the file.
        out.U8(static_cast<uint8_t>(p));
        out.U16(static_cast<uint16_t>(patron->DameNumLineas()));
        for (int c = 0; c < canales; c++) GrabaCanal(song, p, c);
        // Channel blocks use the 16-bit header, and so does the mark that ends them.
        out.U16(kIdFinCanales);
        out.U16(0);
        Cierra(lp);
    }
    FinLista();
    Cierra(l);
}

void CM3Saver::GrabaCanal(C_Cancion* song, int patron, int canal) {
    // Only the span between the first and last used rows is stored. With data in rows 4 and 10,
    // the block holds 7 cells, the empty ones in between costing one byte each. A missing track
    // counts as zero rows.
    const C_Canal* track = song->DamePatron(patron)->DameCanal(canal);
    const int lineas = track ? std::min(track->DameNumLineas(), kMaxLineasPatron) : 0;

    int ultima = -1;
    for (int i = lineas - 1; i >= 0 && ultima < 0; i--)
        if (!track->DamePosTrack(i)->EstaVacia()) ultima = i;
    int primera = ultima;
    // Runs down to row 0 without stopping, so the last row it records is the lowest one in use.
    for (int i = ultima; i >= 0; i--)
        if (!track->DamePosTrack(i)->EstaVacia()) primera = i;
    // An empty channel becomes the range 0 to 0: both ends are inclusive, so one cell is still
    // written.
    if (ultima < 0) ultima = primera = 0;

    const size_t l = AbreW(kIdCanal);
    out.U8(static_cast<uint8_t>(canal));
    // The last row goes before the first one.
    out.U8(static_cast<uint8_t>(ultima));
    out.U8(static_cast<uint8_t>(primera));
    for (int i = primera; i <= ultima; i++) {
        const C_PosTrack* celda = track ? track->DamePosTrack(i) : nullptr;
        if (!celda) {
            // A flags byte with no field bits set: an empty cell.
            out.U8(0x80);
            continue;
        }
        GrabaCelda(celda->efecto, celda->nota, celda->instrumento, celda->volumen, celda->parametro);
    }
    CierraW(l);
}

void CM3Saver::GrabaCelda(uint8_t efecto, uint8_t nota, uint8_t instrumento, uint16_t volumen,
                          uint8_t parametro) {
    // peso counts the bytes the present fields need, volume taking two, so 6 means all five are
    // there. Note and volume alone give flags 0x0A and peso 3: the cell goes out as 0x8A plus
    // three bytes. A full cell drops the flags byte and takes 6 bytes instead of 7.
    uint8_t flags = 0;
    int peso = 0;
    if (efecto != 0) flags |= 0x01, peso += 1;
    if (nota != kNotaVacia) flags |= 0x02, peso += 1;
    if (instrumento != 0) flags |= 0x04, peso += 1;
    if (volumen != kVolumenVacio) flags |= 0x08, peso += 2;
    if (parametro != 0) flags |= 0x10, peso += 1;

    // The reader tells the full form from the flagged one by bit 7 of the first byte, so an
    // effect byte with that bit set can only travel behind a flags byte.
    if (peso == 6 && efecto < 0x80) {
        out.U8(efecto);
        out.U8(nota);
        out.U8(instrumento);
        out.U16(volumen);
        out.U8(parametro);
        return;
    }
    out.U8(static_cast<uint8_t>(0x80 | flags));
    if (flags & 0x01) out.U8(efecto);
    if (flags & 0x02) out.U8(nota);
    if (flags & 0x04) out.U8(instrumento);
    if (flags & 0x08) out.U16(volumen);
    if (flags & 0x10) out.U8(parametro);
}

// ---------------------------------------------------------------------------------------------
// Instruments

void CM3Saver::GrabaInstrumentos(C_Cancion* song) {
    const size_t l = Abre(kIdInstrumentos);
    for (int i = 0; i < kMaxInstrumentos; i++) {
        C_Instrumento* ins = song->DameInstrumento(i);
        if (!ins) continue;
        const size_t li = Abre(kIdInstrumentoV4);
        // The slot number stays outside the body, because an instrument file shares that body and
        // has no slot.
        out.U8(static_cast<uint8_t>(i));
        GrabaCuerpoInstrumento(ins, 4);
        Cierra(li);
    }
    FinLista();
    Cierra(l);
}

// Version 4 is the layout used inside songs, 3 the one of instrument files. Any field added,
// removed or moved here shifts everything after it, so the two branches must be kept apart with
// care.
void CM3Saver::GrabaCuerpoInstrumento(C_Instrumento* ins, int version) {
    const uint8_t waveout = ins->DameWaveOutOn() ? 1 : 0;

    SaveStr(ins->DameNombre());
    out.Bytes(ins->mapa, kNumNotasMapa);
    out.U16(ins->DameFadeOut());
    out.Ceros(4);
    out.U8(ins->DameMuted() ? 1 : 0);
    out.U8(waveout);
    out.U8(static_cast<uint8_t>(ins->GetNoteDeath()));
    out.F32(ins->gain);
    // Held around 0.5 but stored around zero: 0.5 goes out as 0 and 0.75 as 0.25.
    out.F32(ins->balance - 0.5f);
    out.I16(static_cast<int16_t>(ins->transpose));
    out.I16(static_cast<int16_t>(ins->tune));
    out.U32(static_cast<uint32_t>(ins->DameTipo()));
    // The file always holds 64 entries; past kNumPatEfectos, entry i is simply i.
    for (int i = 0; i < 64; i++)
        out.U8(static_cast<uint8_t>(i < kNumPatEfectos ? ins->pateffects[i] : i));

    const C_FiltroIns* f = ins->DameFiltro();
    out.U8(f->on);
    out.F32(f->cutoff);
    out.F32(f->cutoffamp);
    out.I32(f->oscforma);
    out.F32(f->oscfrec);
    out.F32(f->q);
    out.F32(f->qamp);
    out.I32(f->qoscforma);
    out.F32(f->qoscfrec);
    out.I32(f->tipo);

    const C_InstrMIDI& m = ins->midi;
    if (version >= 4) {
        out.U8(ins->synthdevice);
        out.U8(m.synth);
        out.U16(m.banco);
        out.U8(m.bancoset);
        out.U8(m.canal);
        out.Bytes(m.controladores, kNumControladoresMIDI);
    } else {
        out.U16(m.banco);
        out.U8(m.bancoset);
        out.U8(m.canal);
        // The older layout has room for the first controller only.
        out.U8(m.controladores[0]);
    }
    out.U8(m.device);
    out.U8(m.on);
    out.U8(m.pan);
    out.U8(m.panset);
    out.U8(m.programa);
    out.I8(m.transpose);
    out.U8(m.velocidadset);
    out.U8(m.velocidad);

    for (int i = 0; i < kNumEnviosInstr; i++) {
        const C_InstrEf& e = ins->envios[i];
        out.U8(e.on);
        out.F32(e.nivel);
        if (version >= 4) {
            out.U8(e.destino);
        } else {
            // Eight constant bytes stand where version 4 has its one-byte destination, so a send
            // takes 13 bytes here against 6 there.
            out.U32(0);
            out.F32(1.0f);
        }
    }
    if (version < 4) {
        // A block of 22 constant bytes that exists only in the older layout.
        out.U8(0);
        for (uint32_t v : {0u, 0u, 0u, 0u, 1u}) out.U32(v);
        out.U8(1);
    }
    // The wave-out flag again, this time inverted: 1 above becomes 0 here.
    out.U8(static_cast<uint8_t>(1 - waveout));
    out.Bytes(ins->subgrupos, kNumSubGrupos);
    out.Ceros(3);
    out.Ceros(6 * 4);

    GrabaSubchunksInstrumento(ins);
}

void CM3Saver::GrabaSubchunksInstrumento(C_Instrumento* ins) {
    for (int s = 0; s < kMaxSamplesInstrumento; s++) {
        const C_Sample* sample = ins->DameSample(s);
        if (sample) GrabaSample(sample, s);
    }
    // Every envelope goes out, active or not, so DameEnvelope must give a valid one for each pair.
    // Types are numbered from 1 in the file.
    for (int e = 0; e < kEnvsPorTipo; e++)
        for (int t = 0; t < ENV_TIPOS; t++) GrabaEnvelope(ins->DameEnvelope(t, e), e, t + 1);
    if (ins->GetSynth()) GrabaSynthInstrumento(ins->GetSynth());
    FinLista();
}

void CM3Saver::GrabaSample(const C_Sample* sample, int slot) {
    const size_t l = Abre(kIdSample);
    out.U8(static_cast<uint8_t>(slot));
    SaveStr(sample->GetName());
    out.U8(sample->DameVolumen());
    out.U8(sample->DamePan());
    out.I8(sample->DameFineTune());
    out.I8(sample->DameRelNota());
    out.U8(sample->DameBitsOriginales());
    out.U32(sample->DameLoopIni());
    out.U32(sample->DameLoopFin());
    out.U8(sample->DameTipoLoop());

    // A clone goes out with the values it plays, read through its link.
    const float* v = sample->DameMuestra();
    if (v) {
        const uint32_t n = sample->DameTamMuestra();
        // Takes the narrowest encoding the sample allows, and the number becomes the version in
        // the chunk id: 3 is one byte per value, 2 is 16 bits, 1 is float. Without data there is
        // no such chunk at all.
        const int version = sample->PuedeGrabarseA8bit() ? 3 : sample->PuedeGrabarseA16bit() ? 2 : 1;
        const size_t ld = Abre(kIdDatosSample | static_cast<uint32_t>(version));
        out.U32(n);
        out.U8(sample->DameMonoStereo());
        out.Datos().reserve(out.Pos() + static_cast<size_t>(n) * (version == 1 ? 4 : version));
        for (uint32_t i = 0; i < n; i++) {
            if (version == 3)
                out.U8(static_cast<uint8_t>(static_cast<int32_t>(std::lround(v[i])) >> 8));
            else if (version == 2)
                out.I16(static_cast<int16_t>(std::lround(v[i])));
            else
                out.F32(v[i]);
        }
        Cierra(ld);
    }
    // Closes the list inside the sample chunk, needed even when no data chunk was written.
    FinLista();
    Cierra(l);
}

void CM3Saver::GrabaEnvelope(const C_Enveloppe* env, int indice, int tipo) {
    const size_t l = Abre(kIdEnvelope);
    out.U8(static_cast<uint8_t>(indice));
    out.U8(static_cast<uint8_t>(tipo));
    out.U8(env->DameActivo());
    // The same limited count goes into the byte and drives the loop, so the points stored match
    // the number announced.
    const int n = std::min<int>(env->DameNumPuntos(), kMaxPuntosEnv);
    out.U8(static_cast<uint8_t>(n));
    for (int i = 0; i < n; i++) {
        const PuntoEnv* p = env->DamePunto(i);
        out.U16(p->x);
        out.U16(p->y);
    }
    out.U8(env->DameSustainActivo());
    out.U8(env->DamePuntoSustain());
    out.U8(env->DameLoopActivo());
    out.U8(env->DamePuntoIniLoop());
    out.U8(env->DamePuntoFinLoop());
    Cierra(l);
}

void CM3Saver::GrabaSynthInstrumento(CSynth* synth) {
    const size_t l = Abre(kIdSynthInstrumento);
    SaveStr(synth->GetPath());
    out.U32(0);
    out.U8(0);
    out.U8(0);
    // Parameters are asked of the plug-in at this moment, and the count written is the one the
    // loop uses.
    const int n = NumParams(synth->GetNumParams());
    out.U32(static_cast<uint32_t>(n));
    for (int i = 0; i < n; i++) out.F32(synth->GetParameter(i));
    Cierra(l);
}

// ---------------------------------------------------------------------------------------------
// Effects, mixer, synths

void CM3Saver::GrabaEfectos(C_Cancion* song) {
    const size_t l = Abre(kIdMultiFX);
    // A song that never reached the replayer has no live slots yet: its own slots hold the
    // effects it came with.
    CEffect** vivos = song->DameEfectosVivos();
    for (int i = 0; i < kNumEfectos; i++) {
        CEffect* e = vivos ? vivos[i] : song->DameEfecto(i);
        if (!e) continue;
        const size_t le = Abre(kIdEfecto);
        out.U8(static_cast<uint8_t>(i));
        SaveStr(e->GetPath());
        SaveStr(e->GetName());
        out.U8(e->on ? 1 : 0);
        out.F32(e->gain);
        // Stored as it is held, without the 0.5 shift that instruments and synths get.
        out.F32(e->balance);
        out.U8(e->mute ? 1 : 0);
        const int n = NumParams(e->GetNumParams());
        out.U32(static_cast<uint32_t>(n));
        for (int p = 0; p < n; p++) out.F32(e->GetParameter(p));
        Cierra(le);
    }
    FinLista();
    Cierra(l);
}

void CM3Saver::GrabaMixer(C_Cancion* song) {
    const size_t l = Abre(kIdMixer);
    out.F32(song->DameAmplificacion());
    // No counts or end marks here: the sizes come from the constants alone, so changing one of
    // them changes the layout and calls for a new chunk version.
    for (int g = 0; g < kNumSubGrupos; g++) {
        const C_SubGrupo* sg = song->DameSubGrupo(g);
        out.U8(sg->on);
        out.F32(sg->gain);
        out.F32(sg->balance);
        for (int j = 0; j < kNumRutas; j++) {
            out.U8(sg->envioon[j]);
            out.F32(sg->envionivel[j]);
            out.U8(sg->enviodestino[j]);
        }
    }
    for (int r = 0; r < kNumEfectosEnvio; r++) {
        const C_RutaEfecto* ruta = song->DameRuta(r);
        for (int j = 0; j < kNumRutas; j++) {
            // Unlike the subgroup sends above, the destination comes before the level and takes
            // four bytes instead of one.
            out.U8(ruta->on[j]);
            out.I32(ruta->destino[j]);
            out.F32(ruta->nivel[j]);
        }
    }
    Cierra(l);
}

void CM3Saver::GrabaSynths(C_Cancion* song) {
    const size_t l = Abre(kIdSynths);
    for (int i = 0; i < kMaxSynths; i++) {
        CSynth* s = song->DameSynth(i);
        if (!s) continue;
        const size_t ls = Abre(kIdSynth);
        out.U8(static_cast<uint8_t>(i));
        SaveStr(s->GetPath());
        SaveStr(s->GetName());
        const int n = NumParams(s->GetNumParams());
        out.U32(static_cast<uint32_t>(n));
        for (int p = 0; p < n; p++) out.F32(s->GetParameter(p));
        out.U8(s->muted ? 1 : 0);
        for (int e = 0; e < kNumEnviosInstr; e++) {
            out.U8(s->envios[e].on);
            out.F32(s->envios[e].nivel);
            out.U8(s->envios[e].destino);
        }
        out.F32(s->balance - 0.5f);
        out.F32(s->gain);
        // Inverted, as at the end of the instrument body: 1 means wave out is off.
        out.U8(s->waveout ? 0 : 1);
        // One byte per subgroup with no count before them, so the size of the array is part of the
        // format.
        for (bool g : s->subgrupos) out.U8(g ? 1 : 0);
        Cierra(ls);
    }
    FinLista();
    Cierra(l);
}
