// Native song and instrument files. The expected bytes are built here from the format's
// layouts, field by field, never from the writer's code.
#include "engine/m3loader.h"
#include "engine/m3saver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "engine/bytes.h"
#include "engine/cancion.h"
#include "plugins/host/plugin.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Building expected bytes

struct B {
    // The bytes built so far, in file order. Public because Chunk and ChunkW take the length from
    // its size and the tests hand it straight to the loader.
    std::vector<uint8_t> d;

    // Keeps the low 8 bits, so a value out of range wraps: 256 becomes 0 and -1 becomes 255. Like
    // the other appenders it returns the builder itself, so a chain of calls reads as the layout
    // from left to right.
    B& u8(int v) {
        d.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    // Two's complement in one byte: -20 becomes 0xEC.
    B& i8(int v) { return u8(v & 0xFF); }
    // Little-endian, low byte first: 0x1234 becomes 34 12. Bits above the sixteenth are dropped.
    B& u16(uint32_t v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // The cast keeps the two's complement pattern, so -5 becomes 0xFFFB and is stored as FB FF.
    B& i16(int v) { return u16(static_cast<uint16_t>(v)); }
    // Low half first, and u16 puts the low byte first within each half, so 0xFFFF0001 becomes 01
    // 00 FF FF.
    B& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    B& i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }
    // Stores the bit pattern of the float, not a converted number: 1.0f is 0x3F800000 and becomes
    // 00 00 80 3F. The copy through memcpy reads those bits without breaking the aliasing rules.
    B& f32(float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u32(u);
    }
    // Text with its closing zero byte. An empty string is therefore one zero byte, not nothing at
    // all.
    B& str(const char* s) {
        for (; *s; s++) u8(static_cast<uint8_t>(*s));
        return u8(0);
    }
    // Text without a closing zero, for the magics, whose length the reader knows beforehand.
    B& raw(const char* s) {
        for (; *s; s++) u8(static_cast<uint8_t>(*s));
        return *this;
    }
    B& zeros(size_t n) {
        d.insert(d.end(), n, 0);
        return *this;
    }
    // Appends a copy of the other builder's bytes. The argument must be a different object, since
    // a vector may not insert a range of itself.
    B& cat(const B& o) {
        d.insert(d.end(), o.d.begin(), o.d.end());
        return *this;
    }
    B& cat(const std::vector<B>& v) {
        for (const B& o : v) cat(o);
        return *this;
    }
};

// Eight bytes of header, id and length, then the body. The length counts the body alone. In the id
// the upper 16 bits tell the kind and the lower 16 the version: 0x00010003 is version 3 of kind 1,
// and what kind 1 means depends on the list it sits in.
B Chunk(uint32_t id, const B& cuerpo) { return B().u32(id).u32(static_cast<uint32_t>(cuerpo.d.size())).cat(cuerpo); }
// The narrow form used inside a pattern: 16-bit id and 16-bit length, four bytes of header. The
// body has to stay below 65536 bytes or the length would wrap.
B ChunkW(uint16_t id, const B& cuerpo) { return B().u16(id).u16(static_cast<uint16_t>(cuerpo.d.size())).cat(cuerpo); }
// The end marker is a chunk header of its own with length 0, eight bytes in all.
B FinLista() { return B().u32(0xFFFF0001u).u32(0); }
// The end marker lies inside the list and counts in its length, so an empty list still has a body
// of 8 bytes.
B Lista(uint32_t id, const std::vector<B>& subs) { return Chunk(id, B().cat(subs).cat(FinLista())); }

// The length 9 is the 5 letters of the magic plus the 4-byte number after it, which makes 17 bytes
// with the chunk header. The magic ends at byte 13, the size from which the prefix test expects a
// load to succeed.
B Cabecera() { return B().u32(0xFFFE0001u).u32(9).raw("REVI3").u32(7600); }

// Version 3 of the info chunk. The two strings around the comments and the two 32-bit fields are
// written empty and zero; the reader tests fill them with other values and expect no effect.
// Version 1 stops after the channel count, and version 2 stops after the last string.
B Info(const char* nombre, const char* comentarios, int bpm, int tempo, int canales, const char* gfx) {
    return Chunk(0x00010003u, B().str(nombre).str("").str(comentarios).str("").u32(0).u32(0).u8(bpm).u8(tempo).u8(canales).str(gfx).u32(7600));
}

// A block holds channel, last used row, first used row and then one cell for every row between
// them. A channel without notes still gets a block: rows 0 to 0 and the single cell 0x80, a flag
// byte that announces no field.
B CanalVacio(int canal) { return ChunkW(0x0101, B().u8(canal).u8(0).u8(0).u8(0x80)); }

// The line count takes 16 bits because a pattern may have 256 lines. The channel blocks are closed
// by a narrow end marker, id 0xFF01 with length 0, instead of the 8-byte one used by lists.
B Patron(int slot, int lineas, std::vector<B> canales) {
    return Chunk(0x00010001u, B().u8(slot).u16(lineas).cat(canales).u16(0xFF01).u16(0));
}

B PatronVacio(int slot, int lineas, int canales) {
    std::vector<B> c;
    for (int i = 0; i < canales; i++) c.push_back(CanalVacio(i));
    return Patron(slot, lineas, c);
}

// The order list takes 256 bytes whatever its used length; entries the caller leaves out become 0.
// The used length follows in a single byte, so a caller with 256 entries has to pass 0 for it.
B Patrones(int canales, const std::vector<uint8_t>& orden, int tam, int restart, const std::vector<B>& pats) {
    B b;
    b.u8(canales);
    for (int i = 0; i < 256; i++) b.u8(i < static_cast<int>(orden.size()) ? orden[i] : 0);
    b.u8(tam).u8(restart).cat(pats).cat(FinLista());
    return Chunk(0x00020001u, b);
}

// Mixer chunk of a song whose sub-groups and routes were never touched.
B MixerDefecto(float amp) {
    // The body has a fixed size: 4 bytes of amplification, 4 sub-groups of 33 bytes and 8 times 4
    // routes of 9 bytes, 424 bytes together.
    B b;
    b.f32(amp);
    for (int g = 0; g < 4; g++) {
        // A fresh sub-group is off, with gain 1 and balance in the middle. The balance is stored
        // as it is here, while instruments and synths store it less 0.5.
        b.u8(0).f32(1.0f).f32(0.5f);
        // Send j of a sub-group aims at effect j until somebody changes it.
        for (int j = 0; j < 4; j++) b.u8(0).f32(1.0f).u8(j);
    }
    // By default an effect can feed the four effects after it, and a target past the last one
    // becomes -1. For effect 5 the four targets are 6, 7, -1 and -1. The target needs 32 signed
    // bits here, where sub-group sends use one byte.
    for (int e = 0; e < 8; e++)
        for (int j = 0; j < 4; j++) b.u8(0).i32(e + 1 + j < 8 ? e + 1 + j : -1).f32(1.0f);
    return Chunk(0x00050002u, b);
}

// Fixes the order of the top-level chunks as the writer emits them. A byte comparison fails if two
// of them swap places, although the reader tests also accept info after patterns or mixer.
B Archivo(const B& info, const B& patrones, const B& instrumentos, const B& efectos, const B& mixer, const B& synths) {
    return B().cat(Cabecera()).cat(info).cat(patrones).cat(instrumentos).cat(efectos).cat(mixer).cat(synths).u32(0xFFFF0001u).u32(0);
}

B ListaVacia(uint32_t id) { return Lista(id, {}); }

// Envelope sub-chunk (version 2).
B Envelope(int indice, int tipo, int on, std::vector<std::pair<int, int>> puntos, int suson, int sus, int loopon,
           int li, int lf) {
    // Four leading bytes, 4 bytes for each point and 5 closing bytes; with the 5 default points
    // that makes 29. The closing fields can only be found by stepping over every point the count
    // announces.
    B b;
    b.u8(indice).u8(tipo).u8(on).u8(static_cast<int>(puntos.size()));
    for (auto& p : puntos) b.u16(p.first).u16(p.second);
    b.u8(suson).u8(sus).u8(loopon).u8(li).u8(lf);
    return Chunk(0x00020002u, b);
}

// An envelope nobody has touched is switched off yet still has five points, 40 apart and all at
// height 32, so the writer stores points even for unused envelopes.
B EnvelopeDefecto(int indice, int tipo) {
    return Envelope(indice, tipo, 0, {{0, 32}, {40, 32}, {80, 32}, {120, 32}, {160, 32}}, 0, 0, 0, 0, 0);
}

// The 32 envelope sub-chunks of an instrument whose envelopes are all new.
std::vector<B> EnvelopesDefecto() {
    // The index runs in the outer loop and the kind in the inner one, so the four kinds of
    // envelope 0 come before envelope 1. Kinds are counted from 1 in the file: 1 is volume, 2 pan,
    // 3 cut-off and 4 Q.
    std::vector<B> v;
    for (int e = 0; e < 8; e++)
        for (int t = 1; t <= 4; t++) v.push_back(EnvelopeDefecto(e, t));
    return v;
}

// Every field of an instrument that the files carry, as a test states it.
struct ValoresIns {
    std::string nombre = "Bajo";
    // Filled by the constructor, as are the other arrays without an initialiser.
    uint8_t mapa[128];
    uint16_t fadeout = 0x123;
    uint8_t muted = 1;
    // Together with midionly this decides what a version 3 or 4 file says about wave out; see
    // Final for the derived byte.
    uint8_t waveout = 0;
    uint8_t notedeath = 1;
    float gain = 0.75f;
    // As the model holds it, with 0.5 in the middle. The file gets 0.5 for this value, because
    // Inicio takes 0.5 off.
    float balance = 1.0f;
    // Negative on purpose of the check: a reader that took the 16 bits as unsigned would give
    // 65531.
    int transpose = -5;
    int tune = 7;
    uint32_t tipo = 0;
    // The file has 64 entries here. These 20 are the ones the model keeps, and Inicio fills the
    // rest with their own index.
    uint8_t remap[20];
    uint8_t filtroon = 1;
    float cutoff = 1234.5f, cutoffamp = 100.0f;
    int oscforma = 3;
    float oscfrec = 2.5f, q = 0.25f, qamp = 0.125f;
    int qoscforma = 2;
    float qoscfrec = 9.0f;
    int filtrotipo = 5;
    float oscpos = 0.0f, qoscpos = 0.0f;  // only version 1 stores these
    uint8_t synthdevice = 1;
    uint8_t msynth = 7;
    uint16_t banco = 0x1234;
    uint8_t bancoset = 1, canal = 9;
    // Version 4 stores all 16; the older bodies carry only the first.
    uint8_t controladores[16];
    uint8_t device = 2, mon = 1, mpan = 64, panset = 1, programa = 33;
    int8_t mtranspose = -12;
    uint8_t velset = 1, vel = 100;
    uint8_t envon[16];
    float envnivel[16];
    // Only version 4 stores the targets. Files of the other versions leave each send aimed at the
    // effect with its own number.
    uint8_t envdest[16];
    uint8_t subgrupos[4] = {1, 0, 1, 1};
    int midionly = -1;  // the MIDI-only byte; -1 writes it as the writer does, 1 minus wave out

    ValoresIns() {
        for (int i = 0; i < 128; i++) mapa[i] = static_cast<uint8_t>(i % 3);
        // Reversed, so that no entry equals its own index, which is the default. A reader that
        // skipped the table could not pass by luck.
        for (int i = 0; i < 20; i++) remap[i] = static_cast<uint8_t>(19 - i);
        for (int i = 0; i < 16; i++) {
            // 10 to 25, clear of the 255 that a new instrument has in all 16 places.
            controladores[i] = static_cast<uint8_t>(10 + i);
            envon[i] = static_cast<uint8_t>(i & 1);
            // Multiples of 0.5 have an exact binary form, so the tests can compare them with plain
            // equality after a trip through a file.
            envnivel[i] = 0.5f * i;
            // Shifted by 3 modulo 8, so no send keeps its default target: send 0 goes to 3, send 5
            // to 0 and send 8 to 3.
            envdest[i] = static_cast<uint8_t>((i + 3) % 8);
        }
    }

    // Copies the stated values into a live instrument, so the bytes from the body builders and the
    // bytes from the writer start from the same numbers. The oscillator positions and midionly are
    // left out: the first exist only in version 1 files, and the second is a property of the file,
    // not of the instrument.
    void Aplica(C_Instrumento* ins) const {
        ins->PonNombre(nombre.c_str());
        std::memcpy(ins->mapa, mapa, 128);
        ins->PonFadeOut(fadeout);
        ins->PonMuted(muted);
        ins->PonWaveOutOn(waveout);
        ins->SetNoteDeath(notedeath);
        ins->gain = gain;
        ins->balance = balance;
        ins->transpose = transpose;
        ins->tune = tune;
        ins->PonTipo(static_cast<int>(tipo));
        for (int i = 0; i < 20; i++) ins->pateffects[i] = remap[i];
        C_FiltroIns* f = ins->DameFiltro();
        f->on = filtroon;
        f->cutoff = cutoff;
        f->cutoffamp = cutoffamp;
        f->oscforma = oscforma;
        f->oscfrec = oscfrec;
        f->q = q;
        f->qamp = qamp;
        f->qoscforma = qoscforma;
        f->qoscfrec = qoscfrec;
        f->tipo = filtrotipo;
        ins->synthdevice = synthdevice;
        C_InstrMIDI& m = ins->midi;
        m.synth = msynth;
        m.banco = banco;
        m.bancoset = bancoset;
        m.canal = canal;
        std::memcpy(m.controladores, controladores, 16);
        m.device = device;
        m.on = mon;
        m.pan = mpan;
        m.panset = panset;
        m.programa = programa;
        m.transpose = mtranspose;
        m.velocidadset = velset;
        m.velocidad = vel;
        for (int i = 0; i < 16; i++) {
            ins->envios[i].on = envon[i];
            ins->envios[i].nivel = envnivel[i];
            ins->envios[i].destino = envdest[i];
        }
        std::memcpy(ins->subgrupos, subgrupos, 4);
    }

    // Rows 1 to 15 of the body, shared by versions 3 and 4.
    B Inicio() const {
        B b;
        b.str(nombre.c_str());
        for (uint8_t m : mapa) b.u8(m);
        // The four zero bytes after the fade-out are a fixed part of the layout. Balance goes in
        // centred on zero: 1.0 is stored as 0.5 and the default 0.5 as 0.0.
        b.u16(fadeout).zeros(4).u8(muted).u8(waveout).u8(notedeath).f32(gain).f32(balance - 0.5f).i16(transpose).i16(tune).u32(tipo);
        // Entries 20 to 63 have no counterpart in the instrument and are written as their own
        // index.
        for (int i = 0; i < 64; i++) b.u8(i < 20 ? remap[i] : i);
        b.u8(filtroon).f32(cutoff).f32(cutoffamp).i32(oscforma).f32(oscfrec).f32(q).f32(qamp).i32(qoscforma).f32(qoscfrec).i32(filtrotipo);
        return b;
    }

    B MidiV3() const {
        // 13 bytes. Compared with version 4 there is no synth number in front, and of the
        // controllers only number 0 is present.
        return B().u16(banco).u8(bancoset).u8(canal).u8(controladores[0]).u8(device).u8(mon).u8(mpan).u8(panset).u8(programa).i8(mtranspose).u8(velset).u8(vel);
    }

    B Final() const {  // rows 19 to 22
        B b;
        // The byte is the inverse of wave out: an instrument with wave out 0 gets a 1 here. A test
        // that sets midionly to 0 or 1 can make the two disagree, to find out which of them the
        // reader believes.
        b.u8(midionly < 0 ? 1 - waveout : midionly);
        for (uint8_t g : subgrupos) b.u8(g);
        // 27 zero bytes that close the fixed part. The nested chunks start right after them, so a
        // wrong count here would shift every sample and envelope.
        return b.zeros(3).zeros(24);
    }

    // The body as it stands in a song. The slot byte is not part of it; the callers put it in
    // front. The nested chunks have to bring their own end marker, since nothing is added after
    // them.
    B CuerpoV4(const B& anidados) const {
        B b = Inicio();
        b.u8(synthdevice).u8(msynth).u16(banco).u8(bancoset).u8(canal);
        for (uint8_t c : controladores) b.u8(c);
        b.u8(device).u8(mon).u8(mpan).u8(panset).u8(programa).i8(mtranspose).u8(velset).u8(vel);
        // Six bytes for each send, with the target last. Version 3 uses 13 bytes and has no
        // target.
        for (int i = 0; i < 16; i++) b.u8(envon[i]).f32(envnivel[i]).u8(envdest[i]);
        return b.cat(Final()).cat(anidados);
    }

    // The body used by instrument files, and by songs of that version. It shares its beginning and
    // end with version 4 and differs in the MIDI part, the sends and a fixed block between the
    // sends and the end.
    B CuerpoV3(const B& anidados) const {
        B b = Inicio();
        b.cat(MidiV3());
        // After switch and level come a zero and a 1.0 that do not depend on the instrument.
        for (int i = 0; i < 16; i++) b.u8(envon[i]).f32(envnivel[i]).u32(0).f32(1.0f);
        // A constant block of 22 bytes: one byte, five 32-bit fields and another byte. The writer
        // has to reproduce it exactly, because the golden test compares it as well.
        b.u8(0).u32(0).u32(0).u32(0).u32(0).u32(1).u8(1);
        return b.cat(Final()).cat(anidados);
    }

    // Older layouts, as only the reader still meets them. The balance, transpose and tune
    // fields of version 2 hold junk that must be ignored.
    B CuerpoV2(const B& anidados) const {
        B b;
        b.str(nombre.c_str());
        for (uint8_t m : mapa) b.u8(m);
        // The values 0.3, -40 and 30 stand where version 3 has balance, transpose and tune. They
        // differ from the defaults, so a reader that took them over would be noticed. The type is
        // 1, and the loaded instrument must still end up with type 0.
        b.u16(fadeout).zeros(4).u8(muted).u8(waveout).u8(notedeath).f32(gain).f32(0.3f).i16(-40).i16(30).u32(1);
        for (int i = 0; i < 64; i++) b.u8(i < 20 ? remap[i] : i);
        b.u8(filtroon).f32(cutoff).f32(cutoffamp).i32(oscforma).f32(oscfrec).f32(q).f32(qamp).i32(qoscforma).f32(qoscfrec).i32(filtrotipo);
        b.cat(MidiV3());
        // Eight bytes of filler after each level. They have to be stepped over: one missed field
        // would turn the next switch into part of 0xDEADBEEF. Nothing follows the sends except the
        // nested chunks, so sub-groups and the MIDI-only byte are absent.
        for (int i = 0; i < 16; i++) b.u8(envon[i]).f32(envnivel[i]).u32(0xDEADBEEF).u32(0xDEADBEEF);
        return b.cat(anidados);
    }

    B CuerpoV1(const B& anidados) const {
        B b;
        b.str(nombre.c_str());
        for (uint8_t m : mapa) b.u8(m);
        // Straight from the gain to the type: version 1 has no balance, transpose or tune, and no
        // remap table after the type either.
        b.u16(fadeout).zeros(4).u8(muted).u8(waveout).u8(notedeath).f32(gain).u32(1);
        // The filter is laid out differently here, with an oscillator position after each
        // frequency. The nines fill fields that must leave no trace; the loaded shapes are
        // expected to be 0 and the filter type 1.
        b.u8(filtroon).f32(cutoff).f32(cutoffamp).u8(9).u32(9).f32(oscfrec).f32(oscpos).u8(9).u32(9);
        b.f32(q).f32(qamp).u8(9).u32(9).f32(qoscfrec).f32(qoscpos).u8(9).u32(9);
        b.cat(MidiV3());
        // Just switch and level, five bytes for each send.
        for (int i = 0; i < 16; i++) b.u8(envon[i]).f32(envnivel[i]);
        return b.cat(anidados);
    }
};

// What every generation of the format carries: name, map, fade-out, muted, note death, gain,
// filter switch, cut-off and Q, MIDI except synth number and controllers 1 to 15, send switches
// and levels.
void EsperaComun(const ValoresIns& v, C_Instrumento* ins) {
    // The checks here don't stop at the first failure, so one run shows every field that was
    // misread. That helps to see where in the body the reader went out of step, as all fields
    // after that point are wrong too.
    EXPECT_STREQ(ins->DameNombre(), v.nombre.c_str());
    EXPECT_EQ(0, std::memcmp(ins->mapa, v.mapa, 128));
    EXPECT_EQ(ins->DameFadeOut(), v.fadeout);
    EXPECT_EQ(ins->DameMuted(), v.muted);
    EXPECT_EQ(ins->GetNoteDeath(), v.notedeath);
    // Exact comparison is right for the floats in this function, since the file holds their bits
    // unchanged.
    EXPECT_EQ(ins->gain, v.gain);
    const C_FiltroIns* f = ins->DameFiltro();
    EXPECT_EQ(f->on, v.filtroon);
    EXPECT_EQ(f->cutoff, v.cutoff);
    EXPECT_EQ(f->cutoffamp, v.cutoffamp);
    EXPECT_EQ(f->oscfrec, v.oscfrec);
    EXPECT_EQ(f->q, v.q);
    EXPECT_EQ(f->qamp, v.qamp);
    EXPECT_EQ(f->qoscfrec, v.qoscfrec);
    const C_InstrMIDI& m = ins->midi;
    EXPECT_EQ(m.banco, v.banco);
    EXPECT_EQ(m.bancoset, v.bancoset);
    EXPECT_EQ(m.canal, v.canal);
    // The other 15 controllers are left out because only version 4 has them; EsperaV4 compares the
    // whole array.
    EXPECT_EQ(m.controladores[0], v.controladores[0]);
    EXPECT_EQ(m.device, v.device);
    EXPECT_EQ(m.on, v.mon);
    EXPECT_EQ(m.pan, v.mpan);
    EXPECT_EQ(m.panset, v.panset);
    EXPECT_EQ(m.programa, v.programa);
    EXPECT_EQ(m.transpose, v.mtranspose);
    EXPECT_EQ(m.velocidadset, v.velset);
    EXPECT_EQ(m.velocidad, v.vel);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(ins->envios[i].on, v.envon[i]) << i;
        EXPECT_EQ(ins->envios[i].nivel, v.envnivel[i]) << i;
    }
}

// Version 3 and 4 fields beyond the common ones.
void EsperaV3(const ValoresIns& v, C_Instrumento* ins) {
    EsperaComun(v, ins);
    // The reader gets this from the MIDI-only byte, so the comparison holds for values whose
    // midionly is left at -1, where that byte is derived from waveout.
    EXPECT_EQ(ins->DameWaveOutOn(), v.waveout);
    // Subtracting 0.5 on the way out and adding it on the way in gives 1.0 back without rounding,
    // so equality is enough.
    EXPECT_EQ(ins->balance, v.balance);
    EXPECT_EQ(ins->transpose, v.transpose);
    EXPECT_EQ(ins->tune, v.tune);
    for (int i = 0; i < 20; i++) EXPECT_EQ(ins->pateffects[i], v.remap[i]) << i;
    EXPECT_EQ(ins->DameFiltro()->oscforma, v.oscforma);
    EXPECT_EQ(ins->DameFiltro()->qoscforma, v.qoscforma);
    EXPECT_EQ(ins->DameFiltro()->tipo, v.filtrotipo);
    EXPECT_EQ(0, std::memcmp(ins->subgrupos, v.subgrupos, 4));
}

void EsperaV4(const ValoresIns& v, C_Instrumento* ins) {
    // Builds on the version 3 checks, which in turn run the common ones, so one call covers the
    // whole instrument.
    EsperaV3(v, ins);
    EXPECT_EQ(ins->synthdevice, v.synthdevice);
    EXPECT_EQ(ins->midi.synth, v.msynth);
    EXPECT_EQ(0, std::memcmp(ins->midi.controladores, v.controladores, 16));
    for (int i = 0; i < 16; i++) EXPECT_EQ(ins->envios[i].destino, v.envdest[i]) << i;
}

// Names the first differing byte instead of printing two whole files.
testing::AssertionResult MismosBytes(const std::vector<uint8_t>& real, const B& esperado) {
    // The result carries its own message, so a failed EXPECT_TRUE shows the offset and both
    // values.
    const std::vector<uint8_t>& e = esperado.d;
    // Only the common part can be compared byte by byte. A file that is a mere prefix of the other
    // passes the loop and is caught by the size check after it.
    const size_t n = std::min(real.size(), e.size());
    for (size_t i = 0; i < n; i++)
        if (real[i] != e[i])
            return testing::AssertionFailure() << "byte " << i << ": written " << int(real[i]) << ", expected " << int(e[i])
                                               << " (sizes " << real.size() << " and " << e.size() << ")";
    if (real.size() != e.size())
        return testing::AssertionFailure() << "sizes differ: written " << real.size() << ", expected " << e.size();
    return testing::AssertionSuccess();
}

// ---------------------------------------------------------------------------------------------
// Plug-ins that only answer the writer's questions

class EfectoFalso : public CEffect {
public:
    // Takes its strings and values by value and moves them into the members, so a test can pass
    // literals and temporaries.
    EfectoFalso(std::string p, std::string n, std::vector<float> v) : path(std::move(p)), nombre(std::move(n)), params(std::move(v)) {}
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    void UnInit() override {}
    // The pointer belongs to the member string and holds as long as the object lives and its path
    // is not changed.
    const char* GetPath() override { return path.c_str(); }
    const char* GetName() override { return nombre.c_str(); }
    int GetNumParams() override { return static_cast<int>(params.size()); }
    // The checked access throws for an index past the end, so a writer that asked for more
    // parameters than GetNumParams announces would fail the test instead of writing stray values.
    float GetParameter(int i) override { return params.at(static_cast<size_t>(i)); }

    std::string path, nombre;
    std::vector<float> params;
};

// The synth counterpart of EfectoFalso: loading and starting succeed without doing anything, and
// path, name and parameters are answered from the members. What a test sets on top of that, such
// as sends, gain or sub-groups, lives in the base class.
class SynthFalso : public CSynth {
public:
    SynthFalso(std::string p, std::string n, std::vector<float> v) : path(std::move(p)), nombre(std::move(n)), params(std::move(v)) {}
    bool Load(const char*) override { return true; }
    int Init(int, int, int, int) override { return 0; }
    const char* GetPath() override { return path.c_str(); }
    const char* GetName() override { return nombre.c_str(); }
    int GetNumParams() override { return static_cast<int>(params.size()); }
    float GetParameter(int i) override { return params.at(static_cast<size_t>(i)); }

    std::string path, nombre;
    std::vector<float> params;
};

// ---------------------------------------------------------------------------------------------
// Songs and files

// The song the replayer starts with: 10 channels, one order entry, one empty 64-line pattern.
C_Cancion* CancionBase() {
    // The caller deletes the song. The pattern is handed over to it, and the tests never free it
    // themselves.
    C_Cancion* c = new C_Cancion;
    c->PonNumCanales(10);
    c->PonTamOrdenPatrones(1);
    c->AnyadePatron(new C_Patron);
    return c;
}

// The bytes a save would put on disk, without touching the disk. SaveWritesTheImageAndReturnsZero
// checks that the two agree.
std::vector<uint8_t> Imagen(C_Cancion* c) { return CM3Saver::ImagenCancion(c); }

// Loads from memory with a fresh loader, so no state carries over between calls. Returns null for
// refused data; otherwise the caller owns the song, which outlives the loader. The new-chunks flag
// has to be fetched here, before the loader goes away.
C_Cancion* Carga(const B& b, TLoaderModsError* err = nullptr, bool* nuevos = nullptr) {
    C_LoaderM3 l;
    C_Cancion* c = l.LoadDesdeMemoria(b.d.data(), b.d.size(), err);
    if (nuevos) *nuevos = l.NEWChunksFound();
    return c;
}

// A song file around the given chunks, the rest as the writer leaves an untouched default song.
B ArchivoCon(const B& patrones, const B& instrumentos = ListaVacia(0x00030001u), int canales = 10) {
    // The channel count goes into the info chunk only. A caller with another number than 10 has to
    // give the same one to Patrones, or the expected file would contradict itself.
    return Archivo(Info("", "", 125, 6, canales, ""), patrones, instrumentos, ListaVacia(0x00040001u), MixerDefecto(1.0f),
                   ListaVacia(0x00060001u));
}

B PatronesDefecto() { return Patrones(10, {0}, 1, 0, {PatronVacio(0, 64, 10)}); }

// Gives each test an empty folder of its own and removes it afterwards. Because nothing else
// writes there, a test can count the entries to find temporary files left by a save.
class M3Ficheros : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep runs in parallel from sharing a folder.
        dir = fs::temp_directory_path() /
              ("vx_m3_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override {
        // The simulated full disk is a setting outside the fixture, so it is switched off even if
        // a test ended early; otherwise the tests after it would fail to save.
        SimulaDiscoLlenoTrasBytes(-1);
        fs::remove_all(dir);
    }
    std::string Ruta(const char* nombre) const { return (dir / nombre).string(); }
    // Reads the file as raw bytes. A file that can't be opened gives an empty vector, so a missing
    // file shows up as a size difference and not as an error of its own.
    static std::vector<uint8_t> Lee(const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
    }
    // Replaces any earlier content, which lets one test reuse the same name for case after case.
    static void Escribe(const std::string& p, const std::vector<uint8_t>& d) {
        std::ofstream f(p, std::ios::binary);
        f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
    }
    // Counts everything in the folder, including files whose names the test doesn't know.
    size_t Entradas() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())); }

    fs::path dir;
};

// =============================================================================================
// Writer: golden bytes

TEST(M3Golden, DefaultSongIsHeaderInfoOneEmptyPatternEmptyListsMixerAndEnd) {
    C_Cancion* c = CancionBase();
    const B esperado = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ListaVacia(0x00030001u),
                               ListaVacia(0x00040001u), MixerDefecto(1.0f), ListaVacia(0x00060001u));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

// The info strings, both timing values, the whole order list and the order of the patterns are
// checked in one file.
TEST(M3Golden, InfoAndOrderCarryNamesCommentsTimingAndTheWholeOrderList) {
    C_Cancion* c = CancionBase();
    c->PonNombre("Cancion");
    // Seven characters and the closing zero. The buffer is given to the song and not freed here,
    // so it has to come from new[].
    char* com = new char[8];
    std::strcpy(com, "hola\r\nx");
    c->PonComments(com);
    c->PonBPM(140);
    c->PonTempo(3);
    c->PonNumCanales(2);
    c->SetGfxEffectDLLName("vis_fire.dll");
    c->PonTamOrdenPatrones(3);
    c->PonRestart(2);
    c->PonOrdenPatrones(0, 4);
    c->PonOrdenPatrones(1, 0);
    c->PonOrdenPatrones(2, 4);
    // Far beyond the used length of 3. The writer must store it all the same, because the list
    // goes out in full and not just as far as it is played.
    c->PonOrdenPatrones(255, 9);
    c->SetPattern(4, new C_Patron);
    // 256 lines don't fit in a byte, so this pattern proves the 16-bit line count. The 1-line
    // pattern below is the other end of the range.
    c->DamePatron(4)->PonNumLineas(256);
    c->DamePatron(0)->PonNumLineas(1);

    std::vector<uint8_t> orden(256, 0);
    orden[0] = 4;
    orden[2] = 4;
    orden[255] = 9;
    // Patterns are expected by slot, 0 and then 4, once each, although the song plays 4, 0, 4.
    const B esperado = Archivo(Info("Cancion", "hola\r\nx", 140, 3, 2, "vis_fire.dll"),
                               Patrones(2, orden, 3, 2, {PatronVacio(0, 1, 2), PatronVacio(4, 256, 2)}),
                               ListaVacia(0x00030001u), ListaVacia(0x00040001u), MixerDefecto(1.0f), ListaVacia(0x00060001u));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

TEST(M3Golden, CellsUseTheFlaggedFormUnlessAllFiveFieldsArePresent) {
    struct Caso {
        const char* que;
        uint8_t nota, ins;
        uint16_t vol;
        uint8_t ef, par;
        std::vector<uint8_t> bytes;
    };
    // The flag byte is 0x80 plus 1 for effect, 2 for note, 4 for instrument, 8 for volume and 0x10
    // for parameter, and the fields follow in that order. Volume, effect and parameter give
    // 0x80+8+1+0x10 = 0x99. Absent is note 128, instrument 0, volume 129, effect 0 or parameter 0,
    // so volume 0 is a real value and is written. With all five present the flag byte is saved and
    // the cell takes six bytes.
    const Caso casos[] = {
        {"note only", 48, 0, 129, 0, 0, {0x82, 48}},
        {"key-off", 129, 0, 129, 0, 0, {0x82, 129}},
        {"instrument only", 128, 5, 129, 0, 0, {0x84, 5}},
        {"volume 0", 128, 0, 0, 0, 0, {0x88, 0, 0}},
        {"volume, effect, parameter", 128, 0, 64, 0x0A, 0x10, {0x99, 0x0A, 64, 0, 0x10}},
        {"effect 0 with a parameter", 128, 0, 129, 0, 0x33, {0x90, 0x33}},
        {"four of five", 50, 2, 0x8012, 3, 0, {0x8F, 3, 50, 2, 0x12, 0x80}},
        {"all five", 50, 2, 0x8012, 3, 7, {3, 50, 2, 0x12, 0x80, 7}},
        // Bit 7 of the first byte tells the forms apart: such an effect must stay behind flags.
        {"all five, effect 0x85", 50, 2, 64, 0x85, 7, {0x9F, 0x85, 50, 2, 64, 0, 7}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        C_Cancion* c = CancionBase();
        c->PonNumCanales(2);
        C_Patron* p = c->DamePatron(0);
        p->PonNumLineas(4);
        // Channel 0, row 1. The cell is not in row 0, so the block also has to carry a first row
        // other than 0.
        C_PosTrack* t = p->DamePosTrack(0, 1);
        t->nota = k.nota;
        t->instrumento = k.ins;
        t->volumen = k.vol;
        t->efecto = k.ef;
        t->parametro = k.par;

        // Channel 0, last row 1, first row 1: a block of exactly one cell, so the bytes of the
        // case follow directly.
        B canal0 = B().u8(0).u8(1).u8(1);
        for (uint8_t x : k.bytes) canal0.u8(x);
        // Channel 1 has nothing in it and still appears, as the writer emits a block for each
        // channel of the song.
        const B esperado = ArchivoCon(Patrones(2, {0}, 1, 0, {Patron(0, 4, {ChunkW(0x0101, canal0), CanalVacio(1)})}),
                                      ListaVacia(0x00030001u), 2);
        EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
        delete c;
    }
}

TEST(M3Golden, ChannelBlocksCoverFirstToLastUsedRowWithEmptyCellsBetween) {
    C_Cancion* c = CancionBase();
    c->PonNumCanales(3);
    C_Patron* p = c->DamePatron(0);
    p->DamePosTrack(1, 5)->nota = 1;
    p->DamePosTrack(1, 8)->instrumento = 2;
    // The last row is filled before the first, to show that the range comes from the rows
    // themselves and not from the order of editing.
    p->DamePosTrack(2, 63)->parametro = 0xFF;
    p->DamePosTrack(2, 0)->efecto = 1;
    p->DamePosTrack(5, 3)->nota = 7;  // beyond the song's channels: not saved

    // Rows 5 to 8: note 1 as 82 01, two empty cells as 80 80, and instrument 2 as 84 02. The last
    // row is stored before the first, hence 8 and then 5.
    const B c1 = ChunkW(0x0101, B().u8(1).u8(8).u8(5).u8(0x82).u8(1).u8(0x80).u8(0x80).u8(0x84).u8(2));
    // Rows 0 to 63 with only the two ends used: effect 1 as 81 01, then 62 empty cells of one byte
    // each, then the parameter as 90 FF.
    B c2 = B().u8(2).u8(63).u8(0).u8(0x81).u8(1);
    for (int i = 1; i < 63; i++) c2.u8(0x80);
    c2.u8(0x90).u8(0xFF);
    const B esperado = ArchivoCon(Patrones(3, {0}, 1, 0, {Patron(0, 64, {CanalVacio(0), c1, ChunkW(0x0101, c2)})}),
                                      ListaVacia(0x00030001u), 3);
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

// The length has one byte, and 256 wraps to 0 in it. AnOrderLengthWrittenAsZeroReadsBackAs256
// covers the way back.
TEST(M3Golden, AnOrderListOf256EntriesIsWrittenAsZero) {
    C_Cancion* c = CancionBase();
    c->PonTamOrdenPatrones(256);
    // The last position of a 256-entry list, and the largest restart a byte can hold.
    c->PonRestart(255);
    const B esperado = ArchivoCon(Patrones(10, {0}, 0, 255, {PatronVacio(0, 64, 10)}));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

// An instrument exercising every field, sample encoding, a clone, envelopes and a synth.
struct InstrumentoCompleto {
    // The scalar fields. Tests that compare bytes must set its tipo to 1 first, because Crea
    // forces type 1 on the instrument while the body builders write what stands here.
    ValoresIns v;

    // Puts the instrument into slot 3 of the song.
    C_Instrumento* Crea(C_Cancion* c) const {
        C_Instrumento* ins = new C_Instrumento;
        // The instrument is in the song before it gets its samples. From here on the song owns it,
        // and the returned pointer is only for convenience.
        c->PonInstrumento(3, ins);
        v.Aplica(ins);
        // Comes after Aplica, which would otherwise put the type back to v.tipo.
        ins->PonTipo(1);

        C_Sample* s = new C_Sample;
        // Both values are multiples of 256, so they fit the 8-bit encoding without loss: 256 is
        // stored as 1 and -512 as -2.
        float ocho[] = {256.0f, -512.0f};
        s->PonMuestra(ocho, 2, 1, false);
        s->PonNombre("ocho");
        ins->PonSample(0, s, false);
        s->PonVolumen(100);
        s->PonPan(10);
        s->PonFineTune(-20);
        s->PonRelNota(12);
        // Set to 16 although the values go out as 8-bit. The field is stored as it is, and the
        // encoding follows from the values alone.
        s->PonBitsOriginales(16);
        s->PonLoopIni(0);
        s->PonLoopFin(2);
        s->PonTipoLoop(2);

        s = new C_Sample;
        // Whole numbers, but 300 is no multiple of 256, so 16 bits are needed. The two ends of the
        // 16-bit range check that neither is clipped. The sample is stereo with 4 values, and the
        // file counts values, not pairs.
        float dieciseis[] = {300.0f, -1.0f, 32767.0f, -32768.0f};
        s->PonMuestra(dieciseis, 4, 2, false);
        ins->PonSample(2, s, false);

        s = new C_Sample;
        // A fraction can't be held by either integer encoding, so this one goes out as float.
        float flotante[] = {0.5f};
        s->PonMuestra(flotante, 1, 1, false);
        s->PonNombre("f");
        ins->PonSample(5, s, false);

        // A clone plays sample 0's values with a loop of its own.
        s = new C_Sample;
        ins->PonSample(7, s, false);
        // Needs sample 0 to be in place already. The numbers 3 and 0 are the instrument slot and
        // the sample slot of the source.
        s->SetClonedID(ins->DameSample(0), 3, 0);
        s->PonLoopIni(1);
        s->PonLoopFin(2);
        s->PonTipoLoop(1);
        s->PonNombre("clon");

        // The kind comes first in this call and the index second, the reverse of the order in the
        // file.
        C_Enveloppe* e = ins->DameEnvelope(ENV_VOLUMEN, 0);
        e->PonActivo(1);
        e->PonNumPuntos(3);
        e->PonPunto(0, 0, 64);
        e->PonPunto(1, 10, 32);
        e->PonPunto(2, 20, 0);
        e->PonSustainActivo(1);
        e->PonPuntoSustain(1);
        e->PonLoopActivo(1);
        e->PonPuntoIniLoop(0);
        e->PonPuntoFinLoop(2);
        e = ins->DameEnvelope(ENV_Q, 7);
        e->PonActivo(1);
        // One point, whose position is never set: it keeps the default of 0 and 32, and that is
        // what Anidados expects.
        e->PonNumPuntos(1);
        e = ins->DameEnvelope(ENV_PAN, 2);
        // Twelve points is as many as the model keeps; a file with more is cut to this number. The
        // envelope stays switched off, and its points have to be saved nevertheless.
        e->PonNumPuntos(12);
        // Positions run up to 330, past what a byte holds, so both bytes of the 16-bit field
        // matter.
        for (int i = 0; i < 12; i++) e->PonPunto(i, static_cast<uint16_t>(i * 30), static_cast<uint16_t>(i * 5));

        // The instrument takes over the synth; no test deletes it.
        ins->PonSynth(new SynthFalso("C:\\vst\\fm.dll", "FM", {0.25f, 1.0f}));
        return ins;
    }

    // The nested chunks of the instrument that Crea makes: samples by slot, 32 envelopes, synth,
    // end marker. Both body versions use the same ones, so the song test and the instrument file
    // test share this.
    B Anidados() const {
        B b;
        // Slot, name, volume, pan, fine tune, relative note, original bits, loop start, loop end
        // and loop type, then the sample data as a sub-chunk and an end marker. The data starts
        // with the number of values and of channels. The bytes 01 and FE are 256 and -512 divided
        // by 256.
        b.cat(Chunk(0x00010001u, B().u8(0).str("ocho").u8(100).u8(10).i8(-20).i8(12).u8(16).u32(0).u32(2).u8(2)
                                          .cat(Chunk(0x00010003u, B().u32(2).u8(1).u8(0x01).u8(0xFE)))
                                          .cat(FinLista())));
        // Here only the values were set, so the rest shows the defaults of a sample: volume and
        // pan 128, 8 original bits and no loop.
        b.cat(Chunk(0x00010001u, B().u8(2).str("").u8(128).u8(128).i8(0).i8(0).u8(8).u32(0).u32(0).u8(0)
                                          .cat(Chunk(0x00010002u, B().u32(4).u8(2).i16(300).i16(-1).i16(32767).i16(-32768)))
                                          .cat(FinLista())));
        b.cat(Chunk(0x00010001u, B().u8(5).str("f").u8(128).u8(128).i8(0).i8(0).u8(8).u32(0).u32(0).u8(0)
                                          .cat(Chunk(0x00010001u, B().u32(1).u8(1).f32(0.5f)))
                                          .cat(FinLista())));
        // The clone is written with the full values of sample 0 and its own loop from 1 to 2.
        // Nothing in the file says that it was a clone.
        b.cat(Chunk(0x00010001u, B().u8(7).str("clon").u8(128).u8(128).i8(0).i8(0).u8(8).u32(1).u32(2).u8(1)
                                          .cat(Chunk(0x00010003u, B().u32(2).u8(1).u8(0x01).u8(0xFE)))
                                          .cat(FinLista())));
        // Must run in the same order as EnvelopesDefecto, index outside and kind inside; only the
        // three envelopes that Crea changes differ from the default.
        for (int e = 0; e < 8; e++) {
            for (int t = 1; t <= 4; t++) {
                if (e == 0 && t == 1) {
                    // Sustain on at point 1, loop on from point 0 to point 2.
                    b.cat(Envelope(0, 1, 1, {{0, 64}, {10, 32}, {20, 0}}, 1, 1, 1, 0, 2));
                } else if (e == 7 && t == 4) {
                    b.cat(Envelope(7, 4, 1, {{0, 32}}, 0, 0, 0, 0, 0));
                } else if (e == 2 && t == 2) {
                    std::vector<std::pair<int, int>> pts;
                    for (int i = 0; i < 12; i++) pts.push_back({i * 30, i * 5});
                    b.cat(Envelope(2, 2, 0, pts, 0, 0, 0, 0, 0));
                } else {
                    b.cat(EnvelopeDefecto(e, t));
                }
            }
        }
        // Path, three fields that are 0 here, the number of parameters and their values. The name
        // of the synth is not stored with an instrument, unlike in the song's own synth list.
        b.cat(Chunk(0x00030001u, B().str("C:\\vst\\fm.dll").u32(0).u8(0).u8(0).u32(2).f32(0.25f).f32(1.0f)));
        return b.cat(FinLista());
    }
};

TEST(M3Golden, InstrumentChunkHoldsEveryFieldSamplesInEachEncodingCloneEnvelopesAndSynth) {
    C_Cancion* c = CancionBase();
    InstrumentoCompleto completo;
    // Brings the expected bytes in line with the type that Crea sets.
    completo.v.tipo = 1;
    completo.Crea(c);
    // Added after slot 3 but expected before it, since instruments are written by slot. Being
    // untouched, it also pins down every default of the model.
    c->PonInstrumento(0, new C_Instrumento);

    // Wave out is the 1 in the run of three flag bytes, gain is 1, and the balance in the middle
    // comes out as 0.0.
    B cuerpo0 = B().str("").zeros(128).u16(0).zeros(4).u8(0).u8(1).u8(0).f32(1.0f).f32(0.0f).i16(0).i16(0).u32(0);
    for (int i = 0; i < 64; i++) cuerpo0.u8(i);
    cuerpo0.u8(0).f32(5000.0f).f32(5000.0f).i32(0).f32(50.0f).f32(0.5f).f32(0.5f).i32(0).f32(10.0f).i32(1);
    cuerpo0.u8(0).u8(0).u16(0).u8(0).u8(0);
    // The 16 controllers of a new instrument, none of them assigned.
    for (int i = 0; i < 16; i++) cuerpo0.u8(255);
    cuerpo0.u8(0).u8(0).u8(0).u8(0).u8(0).i8(0).u8(0).u8(127);
    // All sends off at full level, each aimed at the effect with its own number.
    for (int i = 0; i < 16; i++) cuerpo0.u8(0).f32(1.0f).u8(i);
    // The first byte is the MIDI-only one, 0 because wave out is 1. The four sub-group switches
    // and the constant zeros follow.
    cuerpo0.u8(0).zeros(4).zeros(3).zeros(24).cat(EnvelopesDefecto()).cat(FinLista());

    const B instrumentos = Lista(0x00030001u, {Chunk(0x00010004u, B().u8(0).cat(cuerpo0)),
                                               Chunk(0x00010004u, B().u8(3).cat(completo.v.CuerpoV4(completo.Anidados())))});
    EXPECT_TRUE(MismosBytes(Imagen(c), ArchivoCon(PatronesDefecto(), instrumentos)));
    delete c;
}

// Slot, path, name, switch, gain, balance, mute, parameter count and parameters. Slot 9 is left
// untouched apart from its path, which shows the defaults of 0.8 gain and 0.5 balance, and that an
// effect without parameters still writes its count.
TEST(M3Golden, EffectsComeFromTheLiveSlotsWithTheirMixerFields) {
    C_Cancion* c = CancionBase();
    EfectoFalso* eco = new EfectoFalso("C:\\fx\\echo.dll", "Echo", {0.5f, 0.125f, 1.0f});
    eco->on = true;
    eco->gain = 0.6f;
    eco->balance = 0.25f;
    eco->mute = true;
    EfectoFalso* master = new EfectoFalso("delay.dll", "", {});
    // Starts as all nulls. Empty slots leave no record, so the expected list has two entries and
    // not one for every slot.
    CEffect* vivos[kNumEfectos] = {};
    vivos[1] = eco;
    vivos[9] = master;
    // The song only refers to live effects and does not own them, which is why the test deletes
    // eco and master itself, after the song. Effects given through PonEfecto are left to the song.
    c->PonEfectosVivos(vivos);
    // Effects the song still holds itself are not the ones playing once it is live.
    c->PonEfecto(4, new EfectoFalso("old.dll", "Old", {}));

    const B efectos = Lista(0x00040001u, {
        Chunk(0x00010002u, B().u8(1).str("C:\\fx\\echo.dll").str("Echo").u8(1).f32(0.6f).f32(0.25f).u8(1).u32(3).f32(0.5f).f32(0.125f).f32(1.0f)),
        Chunk(0x00010002u, B().u8(9).str("delay.dll").str("").u8(0).f32(0.8f).f32(0.5f).u8(0).u32(0)),
    });
    const B esperado = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ListaVacia(0x00030001u), efectos,
                               MixerDefecto(1.0f), ListaVacia(0x00060001u));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
    delete eco;
    delete master;
}

TEST(M3Golden, ASongNeverActivatedSavesTheEffectsItHoldsItself) {
    C_Cancion* c = CancionBase();
    // A precondition of the test: without a live set the writer falls back on the effects held by
    // the song. If the base song had one, the record below could not be expected.
    ASSERT_EQ(c->DameEfectosVivos(), nullptr);
    EfectoFalso* e = new EfectoFalso("chorus.dll", "Chorus", {0.75f});
    e->on = true;
    c->PonEfecto(2, e);

    const B efectos = Lista(0x00040001u, {
        Chunk(0x00010002u, B().u8(2).str("chorus.dll").str("Chorus").u8(1).f32(0.8f).f32(0.5f).u8(0).u32(1).f32(0.75f)),
    });
    const B esperado = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ListaVacia(0x00030001u), efectos,
                               MixerDefecto(1.0f), ListaVacia(0x00060001u));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

// Only a few fields are changed, and each is followed or preceded by untouched ones, so a value
// that lands in the wrong place shows.
TEST(M3Golden, MixerChunkHoldsAmplificationSubGroupsAndRoutes) {
    C_Cancion* c = CancionBase();
    c->PonAmplificacion(2.5f);
    C_SubGrupo* g = c->DameSubGrupo(2);
    g->on = 1;
    g->gain = 0.5f;
    g->balance = 0.75f;
    g->envioon[3] = 1;
    g->envionivel[3] = 0.25f;
    g->enviodestino[3] = 6;
    C_RutaEfecto* r = c->DameRuta(5);
    r->on[0] = 1;
    r->destino[0] = 7;
    r->nivel[0] = 0.5f;
    // The default target here would be 7, as 5 + 1 + 1. Setting -1 checks that a cut route is
    // saved as such and not filled in again.
    r->destino[1] = -1;

    B mixer;
    mixer.f32(2.5f);
    for (int i = 0; i < 4; i++) {
        if (i == 2) {
            // Sub-group 2 with its own gain and balance. Its first three sends are still at their
            // defaults; the fourth aims at effect 6 in place of 3.
            mixer.u8(1).f32(0.5f).f32(0.75f);
            for (int j = 0; j < 3; j++) mixer.u8(0).f32(1.0f).u8(j);
            mixer.u8(1).f32(0.25f).u8(6);
        } else {
            mixer.u8(0).f32(1.0f).f32(0.5f);
            for (int j = 0; j < 4; j++) mixer.u8(0).f32(1.0f).u8(j);
        }
    }
    // Route 0 of effect 5 goes to 7 in place of its default 6, and route 1 is cut. All other
    // routes follow the rule of the default mixer.
    for (int e = 0; e < 8; e++) {
        for (int j = 0; j < 4; j++) {
            if (e == 5 && j == 0)
                mixer.u8(1).i32(7).f32(0.5f);
            else if (e == 5 && j == 1)
                mixer.u8(0).i32(-1).f32(1.0f);
            else
                mixer.u8(0).i32(e + 1 + j < 8 ? e + 1 + j : -1).f32(1.0f);
        }
    }
    const B esperado = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ListaVacia(0x00030001u),
                               ListaVacia(0x00040001u), Chunk(0x00050002u, mixer), ListaVacia(0x00060001u));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

TEST(M3Golden, SynthChunkHoldsPathNameParametersAndTheMixerStrip) {
    C_Cancion* c = CancionBase();
    SynthFalso* s = new SynthFalso("D:\\vsti\\pad.dll", "Pad", {0.5f, 0.0f});
    s->muted = true;
    s->envios[4].on = 1;
    s->envios[4].nivel = 0.5f;
    s->envios[4].destino = 2;
    s->balance = 0.0f;
    s->gain = 1.5f;
    s->waveout = false;
    s->subgrupos[1] = true;
    // The highest slot used in these tests, which also has to fit in the slot byte. The song owns
    // the synth from here on.
    c->PonSynth(127, s);

    // In a synth record the parameters come before the mixer strip, whereas in an effect record
    // they come last.
    B cuerpo = B().u8(127).str("D:\\vsti\\pad.dll").str("Pad").u32(2).f32(0.5f).f32(0.0f).u8(1);
    for (int i = 0; i < 16; i++) {
        if (i == 4)
            cuerpo.u8(1).f32(0.5f).u8(2);
        else
            cuerpo.u8(0).f32(1.0f).u8(i);
    }
    // Balance 0.0 is stored as -0.5, then the gain. The next byte is the inverse of wave out, so
    // false becomes 1. The last four are the sub-groups, with only number 1 on.
    cuerpo.f32(-0.5f).f32(1.5f).u8(1).u8(0).u8(1).u8(0).u8(0);
    const B esperado = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ListaVacia(0x00030001u),
                               ListaVacia(0x00040001u), MixerDefecto(1.0f), Lista(0x00060001u, {Chunk(0x00010001u, cuerpo)}));
    EXPECT_TRUE(MismosBytes(Imagen(c), esperado));
    delete c;
}

TEST_F(M3Ficheros, InstrumentFileIsTheMagicAndTheVersion3Body) {
    C_Cancion* c = CancionBase();
    InstrumentoCompleto completo;
    completo.v.tipo = 1;
    C_Instrumento* ins = completo.Crea(c);

    CM3Saver saver;
    const std::string ruta = Ruta("bajo.vqi");
    ASSERT_EQ(saver.SaveOnlyInstrument(ruta.c_str(), ins), 0u);
    // No chunk header and no slot byte: the nine letters of the magic are followed at once by the
    // body. The file uses version 3 even though songs are written with version 4.
    const B esperado = B().raw("XVXRI0003").cat(completo.v.CuerpoV3(completo.Anidados()));
    EXPECT_TRUE(MismosBytes(Lee(ruta), esperado));
    delete c;
}

// The result counts the bytes including the closing zero, so it is 1 and not 0 for an empty text.
// A null pointer is treated like an empty text.
TEST(M3Golden, SaveStrWritesTheTextAndItsNulOrALoneNul) {
    CM3Saver s;
    EXPECT_EQ(s.SaveStr("abc"), 4u);
    EXPECT_EQ(s.SaveStr(nullptr), 1u);
    EXPECT_EQ(s.SaveStr(""), 1u);
}

// =============================================================================================
// Saving to disk

TEST_F(M3Ficheros, SaveWritesTheImageAndReturnsZero) {
    C_Cancion* c = CancionBase();
    CM3Saver s;
    const std::string ruta = Ruta("a.vqm");
    EXPECT_EQ(s.Save(ruta.c_str(), c), 0u);
    EXPECT_EQ(Lee(ruta), Imagen(c));

    FILE* f = std::fopen(Ruta("b.vqm").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // This overload writes to a file the caller has opened, and leaves it open, so closing it
    // stays with the caller. It has to be closed before the comparison reads the file back.
    EXPECT_EQ(s.Save(f, c), 0u);
    std::fclose(f);
    EXPECT_EQ(Lee(Ruta("b.vqm")), Imagen(c));
    delete c;
}

TEST_F(M3Ficheros, AFailedWriteReportsFailureAndLeavesTheOldFileIntact) {
    C_Cancion* c = CancionBase();
    const std::vector<uint8_t> viejo = {'v', 'i', 'e', 'j', 'o'};
    const std::string cancion = Ruta("cancion.vqm");
    const std::string instrumento = Ruta("ins.vqi");
    // Both targets exist beforehand, because the point is what happens to them when the
    // replacement can't be written.
    Escribe(cancion, viejo);
    Escribe(instrumento, viejo);

    // Both images are longer than 100 bytes: the mixer chunk alone takes more in the song, and the
    // 128-byte map does in the instrument. So both writes fail partway, after some bytes have been
    // accepted.
    SimulaDiscoLlenoTrasBytes(100);
    CM3Saver s;
    EXPECT_NE(s.Save(cancion.c_str(), c), 0u);
    C_Instrumento ins;
    EXPECT_NE(s.SaveOnlyInstrument(instrumento.c_str(), &ins), 0u);
    // Back to normal before the files are looked at.
    SimulaDiscoLlenoTrasBytes(-1);

    EXPECT_EQ(Lee(cancion), viejo);
    EXPECT_EQ(Lee(instrumento), viejo);
    EXPECT_EQ(Entradas(), 2u);  // no temporary file left behind
    delete c;
}

// A failure must be reported by a result other than 0 and must leave nothing in the folder, not
// even an empty file under the target name.
TEST_F(M3Ficheros, SavingIntoAMissingFolderOrAFullDeviceOrWithoutASongFails) {
    C_Cancion* c = CancionBase();
    CM3Saver s;
    C_Instrumento ins;
    EXPECT_NE(s.Save(Ruta("no/such.vqm").c_str(), c), 0u);
    EXPECT_NE(s.SaveOnlyInstrument(Ruta("no/such.vqi").c_str(), &ins), 0u);
    EXPECT_NE(s.Save(Ruta("x.vqm").c_str(), nullptr), 0u);
    EXPECT_NE(s.SaveOnlyInstrument(Ruta("x.vqi").c_str(), nullptr), 0u);
    // The cast chooses the overload that takes an open file; a bare nullptr would fit the path
    // overload just as well.
    EXPECT_NE(s.Save(static_cast<FILE*>(nullptr), c), 0u);
    // On Linux this device accepts an open and fails writes for lack of space. A small song may
    // fit into the buffer of the stream, so the failure may show only when the buffer is flushed,
    // and Save has to notice it there. Systems without the device skip the check.
    if (FILE* lleno = std::fopen("/dev/full", "wb")) {
        EXPECT_NE(s.Save(lleno, c), 0u);
        std::fclose(lleno);
    }
    EXPECT_EQ(Entradas(), 0u);
    delete c;
}

// =============================================================================================
// Round trips

void EsperaSampleIgual(const C_Sample* a, const C_Sample* b) {
    // A fatal assertion leaves only this helper, which is enough to keep null pointers from being
    // used below. The calling test goes on with its next check.
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(a->GetName(), b->GetName());
    EXPECT_EQ(a->DameVolumen(), b->DameVolumen());
    EXPECT_EQ(a->DamePan(), b->DamePan());
    EXPECT_EQ(a->DameFineTune(), b->DameFineTune());
    EXPECT_EQ(a->DameRelNota(), b->DameRelNota());
    EXPECT_EQ(a->DameBitsOriginales(), b->DameBitsOriginales());
    EXPECT_EQ(a->DameLoopIni(), b->DameLoopIni());
    EXPECT_EQ(a->DameLoopFin(), b->DameLoopFin());
    EXPECT_EQ(a->DameTipoLoop(), b->DameTipoLoop());
    EXPECT_EQ(a->DameMonoStereo(), b->DameMonoStereo());
    // Has to be fatal: the loop indexes both buffers by the length of the first.
    ASSERT_EQ(a->DameTamMuestra(), b->DameTamMuestra());
    for (uint32_t i = 0; i < a->DameTamMuestra(); i++) EXPECT_EQ(a->DameMuestra()[i], b->DameMuestra()[i]) << i;
}

void EsperaEnvelopesIguales(C_Instrumento* a, C_Instrumento* b) {
    for (int t = 0; t < ENV_TIPOS; t++) {
        for (int e = 0; e < kEnvsPorTipo; e++) {
            SCOPED_TRACE(testing::Message() << "envelope " << t << "/" << e);
            const C_Enveloppe* x = a->DameEnvelope(t, e);
            const C_Enveloppe* y = b->DameEnvelope(t, e);
            EXPECT_EQ(x->DameActivo(), y->DameActivo());
            // Fatal for the same reason as with samples, since the points of both are read with
            // the count of the first.
            ASSERT_EQ(x->DameNumPuntos(), y->DameNumPuntos());
            for (int i = 0; i < x->DameNumPuntos(); i++) {
                EXPECT_EQ(x->DamePunto(i)->x, y->DamePunto(i)->x);
                EXPECT_EQ(x->DamePunto(i)->y, y->DamePunto(i)->y);
            }
            EXPECT_EQ(x->DameSustainActivo(), y->DameSustainActivo());
            EXPECT_EQ(x->DamePuntoSustain(), y->DamePuntoSustain());
            EXPECT_EQ(x->DameLoopActivo(), y->DameLoopActivo());
            EXPECT_EQ(x->DamePuntoIniLoop(), y->DamePuntoIniLoop());
            EXPECT_EQ(x->DamePuntoFinLoop(), y->DamePuntoFinLoop());
        }
    }
}

// A song with every feature the format stores; plug-ins included.
C_Cancion* CancionCompleta(const InstrumentoCompleto& completo) {
    // The caller deletes the song, which takes its patterns, instruments and plug-ins with it.
    // Values are chosen at the edges where possible: pattern 200, instrument 127, row 255 and the
    // last channel.
    C_Cancion* c = CancionBase();
    c->PonNombre("Todo");
    char* com = new char[4];
    std::strcpy(com, "a\nb");
    c->PonComments(com);
    c->PonBPM(99);
    c->PonTempo(4);
    c->PonNumCanales(12);
    c->SetGfxEffectDLLName("vis_beams.dll");
    c->PonTamOrdenPatrones(5);
    c->PonRestart(3);
    // Repeats pattern 7 and names 200, so the order list differs from the list of patterns in both
    // length and sequence.
    const uint8_t orden[] = {0, 7, 7, 200, 0};
    for (int i = 0; i < 5; i++) c->PonOrdenPatrones(static_cast<unsigned short>(i), orden[i]);

    c->DamePatron(0)->PonNumLineas(32);
    C_Patron* p = new C_Patron;
    p->PonNumLineas(256);
    c->SetPattern(7, p);
    // The last of the 12 channels and the last of 256 rows. All five fields are set with an effect
    // below 0x80, so this cell takes the form without a flag byte, while the cells below use
    // flags.
    C_PosTrack* t = p->DamePosTrack(11, 255);
    t->nota = 95;
    t->instrumento = 4;
    t->volumen = 0x8123;
    t->efecto = 0x13;
    t->parametro = 0xFE;
    p->DamePosTrack(0, 0)->nota = 129;
    p->DamePosTrack(3, 100)->volumen = 128;
    c->SetPattern(200, new C_Patron);
    // A short pattern whose only used cell lies in its last row, 2.
    c->DamePatron(200)->PonNumLineas(3);
    c->DamePatron(200)->DamePosTrack(2, 2)->efecto = 0x0F;

    completo.Crea(c);
    C_Instrumento* otro = new C_Instrumento;
    otro->PonNombre("otro");
    c->PonInstrumento(127, otro);

    c->PonAmplificacion(0.5f);
    c->DameSubGrupo(3)->on = 1;
    c->DameSubGrupo(3)->gain = 0.25f;
    c->DameSubGrupo(3)->balance = 0.0f;
    c->DameSubGrupo(3)->envioon[1] = 1;
    c->DameSubGrupo(3)->envionivel[1] = 0.75f;
    c->DameSubGrupo(3)->enviodestino[1] = 5;
    c->DameRuta(2)->on[2] = 1;
    c->DameRuta(2)->nivel[2] = 0.5f;
    c->DameRuta(2)->destino[2] = 6;

    // These plug-ins answer the writer but can't be loaded from their paths in this build. Their
    // records reach the file, and the load then has to report them.
    c->PonEfecto(3, new EfectoFalso("C:\\fx\\echo.dll", "Echo", {0.5f}));
    c->PonSynth(9, new SynthFalso("pad.dll", "Pad", {}));
    return c;
}

TEST_F(M3Ficheros, ASongWithEveryFeatureComesBackFieldByField) {
    InstrumentoCompleto completo;
    C_Cancion* a = CancionCompleta(completo);
    CM3Saver s;
    const std::string ruta = Ruta("todo.vqm");
    ASSERT_EQ(s.Save(ruta.c_str(), a), 0u);

    C_LoaderM3 loader;
    // Asked on the same loader that loads afterwards, to show that the question leaves it usable.
    ASSERT_TRUE(loader.Is(ruta.c_str()));
    TLoaderModsError err;
    C_Cancion* b = loader.Load(ruta.c_str(), &err);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(loader.NEWChunksFound());
    EXPECT_EQ(loader.GetNumErrors(), 0);

    EXPECT_STREQ(b->DameNombre(), "Todo");
    EXPECT_STREQ(b->DameComments(), "a\nb");
    EXPECT_EQ(b->DameBPM(), 99);
    EXPECT_EQ(b->DameTempo(), 4);
    EXPECT_EQ(b->DameNumCanales(), 12);
    EXPECT_STREQ(b->DameGfxEffectDLLName(), "vis_beams.dll");
    EXPECT_EQ(b->DameTamOrdenPatrones(), 5);
    EXPECT_EQ(b->DameRestart(), 3);
    EXPECT_EQ(0, std::memcmp(a->DameListaOrdenPatrones(), b->DameListaOrdenPatrones(), 256));

    for (int slot = 0; slot < kMaxPatrones; slot++) {
        C_Patron* pa = a->DamePatron(slot);
        C_Patron* pb = b->DamePatron(slot);
        // A slot must be filled in both songs or in neither; only then can the pair be compared.
        ASSERT_EQ(pa == nullptr, pb == nullptr) << slot;
        if (!pa) continue;
        ASSERT_EQ(pa->DameNumLineas(), pb->DameNumLineas());
        // Goes over every channel a pattern has room for, not just the 12 in use, so stray cells
        // beyond the song's channels would be found.
        for (int ch = 0; ch < kCanalesPatron; ch++) {
            for (int l = 0; l < pa->DameNumLineas(); l++) {
                const C_PosTrack* x = pa->DamePosTrack(ch, l);
                const C_PosTrack* y = pb->DamePosTrack(ch, l);
                EXPECT_EQ(x->nota, y->nota);
                EXPECT_EQ(x->instrumento, y->instrumento);
                EXPECT_EQ(x->volumen, y->volumen);
                EXPECT_EQ(x->efecto, y->efecto);
                EXPECT_EQ(x->parametro, y->parametro);
            }
        }
    }
    // Adding a pattern or an instrument after the load must not land on a loaded one.
    EXPECT_EQ(b->DameNumPatrones(), 201);
    EXPECT_EQ(b->DameNumInstrumentos(), 128);

    EXPECT_EQ(b->GetNumInstruments(), 2);
    EXPECT_STREQ(b->DameInstrumento(127)->DameNombre(), "otro");
    C_Instrumento* ia = a->DameInstrumento(3);
    C_Instrumento* ib = b->DameInstrumento(3);
    ASSERT_NE(ib, nullptr);
    // A copy, because the expected name changes. The original values stay as they were put into
    // the song.
    ValoresIns v = completo.v;
    // No synth host in this build: the instrument says which synth it lost and plays samples.
    v.nombre = "ERROR SYNTH: C:\\vst\\fm.dll";
    EsperaV4(v, ib);
    // Type 1 was saved. Without its synth the instrument comes back as a sample instrument.
    EXPECT_EQ(ib->DameTipo(), 0);
    EXPECT_EQ(ib->GetSynth(), nullptr);
    for (int sl = 0; sl < kMaxSamplesInstrumento; sl++) {
        SCOPED_TRACE(sl);
        ASSERT_EQ(ia->DameSample(sl) == nullptr, ib->DameSample(sl) == nullptr);
        if (ia->DameSample(sl)) EsperaSampleIgual(ia->DameSample(sl), ib->DameSample(sl));
    }
    // The clone comes back as a normal sample owning the values it played.
    EXPECT_EQ(ib->DameSample(7)->GetSampleType(), kSampleNormal);
    EXPECT_NE(ib->DameSample(7)->DameSampleData()->DameBuffer(), nullptr);
    // Slot 7 is the highest one in use, so the count has to reach past it: it marks the end of the
    // slots, not how many are filled.
    EXPECT_GE(ib->DameNumSamples(), 8);
    EsperaEnvelopesIguales(ia, ib);

    EXPECT_EQ(b->DameAmplificacion(), 0.5f);
    for (int g = 0; g < kNumSubGrupos; g++) {
        const C_SubGrupo* x = a->DameSubGrupo(g);
        const C_SubGrupo* y = b->DameSubGrupo(g);
        EXPECT_EQ(x->on, y->on);
        EXPECT_EQ(x->gain, y->gain);
        EXPECT_EQ(x->balance, y->balance);
        for (int j = 0; j < kNumRutas; j++) {
            EXPECT_EQ(x->envioon[j], y->envioon[j]);
            EXPECT_EQ(x->envionivel[j], y->envionivel[j]);
            EXPECT_EQ(x->enviodestino[j], y->enviodestino[j]);
        }
    }
    for (int e = 0; e < kNumEfectosEnvio; e++) {
        for (int j = 0; j < kNumRutas; j++) {
            EXPECT_EQ(a->DameRuta(e)->on[j], b->DameRuta(e)->on[j]);
            EXPECT_EQ(a->DameRuta(e)->destino[j], b->DameRuta(e)->destino[j]);
            EXPECT_EQ(a->DameRuta(e)->nivel[j], b->DameRuta(e)->nivel[j]);
        }
    }

    // The plug-in records were written, could not be loaded here, and say so.
    for (int i = 0; i < kNumEfectos; i++) EXPECT_EQ(b->DameEfecto(i), nullptr);
    EXPECT_EQ(b->DameSynth(9), nullptr);
    // One effect and one synth. The synth lost by instrument 3 is not among them, as it is told
    // through the instrument's name.
    ASSERT_EQ(err.count, 2);
    EXPECT_STREQ(err.texts[0], "Can't load effect echo.dll");
    EXPECT_STREQ(err.texts[1], "Can't load Synth pad.dll");

    // Saving what was loaded gives what was loaded.
    C_LoaderM3 otro;
    // The image is taken from the loaded song and not from the first one, because the plug-ins are
    // gone after the load and the first image could not be reproduced.
    const std::vector<uint8_t> imgb = Imagen(b);
    C_Cancion* c = otro.LoadDesdeMemoria(imgb.data(), imgb.size(), nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(Imagen(c), imgb);
    delete a;
    delete b;
    delete c;
}

TEST_F(M3Ficheros, AnInstrumentFileComesBackWithWhatVersion3Stores) {
    C_Cancion* c = CancionBase();
    InstrumentoCompleto completo;
    C_Instrumento* a = completo.Crea(c);
    // Takes the synth away, and the next line the type, so the loaded instrument keeps its own
    // name and can be compared with unchanged values.
    a->PonSynth(nullptr);
    a->PonTipo(0);
    const std::string ruta = Ruta("i.vqi");
    CM3Saver s;
    ASSERT_EQ(s.SaveOnlyInstrument(ruta.c_str(), a), 0u);

    C_LoaderM3 loader;
    C_Instrumento* b = loader.LoadInstrument(ruta.c_str());
    ASSERT_NE(b, nullptr);
    EsperaV3(completo.v, b);
    // Version 3 has no synth-as-device flag, synth number, controllers 1 to 15 or send targets.
    EXPECT_EQ(b->synthdevice, 0);
    EXPECT_EQ(b->midi.synth, 0);
    for (int i = 1; i < 16; i++) EXPECT_EQ(b->midi.controladores[i], C_InstrMIDI::kSinControlador);
    for (int i = 0; i < 16; i++) EXPECT_EQ(b->envios[i].destino, i);
    // All four encodings of the song test again, the clone in slot 7 included, since samples are
    // nested in the same way in both files.
    for (int sl : {0, 2, 5, 7}) EsperaSampleIgual(a->DameSample(sl), b->DameSample(sl));
    EsperaEnvelopesIguales(a, b);
    delete b;
    delete c;
}

TEST(M3Lectura, AnOrderLengthWrittenAsZeroReadsBackAs256) {
    C_Cancion* a = CancionBase();
    a->PonTamOrdenPatrones(256);
    a->PonRestart(200);
    const std::vector<uint8_t> img = Imagen(a);
    C_LoaderM3 l;
    C_Cancion* b = l.LoadDesdeMemoria(img.data(), img.size(), nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->DameTamOrdenPatrones(), 256);
    // Lies past what a short order list would allow, so it also shows that the restart is judged
    // against a length of 256 and not of 0.
    EXPECT_EQ(b->DameRestart(), 200);
    delete a;
    delete b;
}

TEST(M3Lectura, ACellWithAHighEffectByteAndAllFieldsComesBackWhole) {
    // Only a song held in memory can carry such a byte (loading repairs it), so the cell is
    // checked straight after reading, before the repair would hide a misread.
    C_Cancion* a = CancionBase();
    C_PosTrack* t = a->DamePatron(0)->DamePosTrack(0, 0);
    // Bit 7 marks a flag byte. Written without flags, this cell would start with 0x85 and be taken
    // for a cell that has just effect and instrument, and all bytes after it would be read out of
    // place.
    t->efecto = 0x85;
    t->nota = 50;
    t->instrumento = 2;
    t->volumen = 64;
    t->parametro = 7;
    // The cell after the critical one: it only comes back as 60 if the reader has consumed exactly
    // the seven bytes 9F 85 32 02 40 00 07 before it.
    a->DamePatron(0)->DamePosTrack(0, 1)->nota = 60;
    const std::vector<uint8_t> img = Imagen(a);
    // The rest of the track must still be read from the right place.
    C_LoaderM3 l;
    C_Cancion* b = l.LoadDesdeMemoria(img.data(), img.size(), nullptr);
    ASSERT_NE(b, nullptr);
    // The effect byte is not compared, because loading does not keep one as high as 0x85.
    const C_PosTrack* x = b->DamePatron(0)->DamePosTrack(0, 0);
    EXPECT_EQ(x->nota, 50);
    EXPECT_EQ(x->instrumento, 2);
    EXPECT_EQ(x->volumen, 64);
    EXPECT_EQ(b->DamePatron(0)->DamePosTrack(0, 1)->nota, 60);
    delete a;
    delete b;
}

// =============================================================================================
// Reader: what files hold

TEST(M3Lectura, HeaderAndEndOnlyIsTheDefaultSong) {
    // Starts as true, so the check below proves that the load has reported false and that the
    // variable wasn't merely left alone.
    bool nuevos = true;
    C_Cancion* c = Carga(B().cat(Cabecera()).cat(FinLista()), nullptr, &nuevos);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(nuevos);
    EXPECT_EQ(c->DameBPM(), 125);
    EXPECT_EQ(c->DameTempo(), 6);
    EXPECT_EQ(c->DameNumCanales(), 10);
    EXPECT_EQ(c->DameTamOrdenPatrones(), 1);
    EXPECT_EQ(c->DameRestart(), 0);
    ASSERT_NE(c->DamePatron(0), nullptr);
    EXPECT_EQ(c->DamePatron(0)->DameNumLineas(), 64);
    EXPECT_EQ(c->DamePatron(1), nullptr);
    EXPECT_EQ(c->GetNumInstruments(), 0);
    delete c;
}

TEST_F(M3Ficheros, IsAcceptsOnlyTheHeaderChunkWithItsMagic) {
    struct Caso {
        const char* que;
        B bytes;
        bool es;
    };
    // Versions 0 and 1 of the header are accepted, 2 is not. The header must come first, its five
    // letters must all match, and they must all be there. The number after the magic is 1 in one
    // accepted case, so its value doesn't decide.
    const Caso casos[] = {
        {"version 1", B().cat(Cabecera()).cat(FinLista()), true},
        {"version 0", B().u32(0xFFFE0000u).u32(9).raw("REVI3").u32(1), true},
        {"version 2", B().u32(0xFFFE0002u).u32(9).raw("REVI3").u32(1), false},
        {"info first", B().cat(Info("", "", 125, 6, 4, "")).cat(Cabecera()), false},
        {"other magic", B().u32(0xFFFE0001u).u32(9).raw("REVI2").u32(1), false},
        {"cut short", B().u32(0xFFFE0001u).u32(9).raw("REV"), false},
        {"empty", B(), false},
    };
    // One loader for all cases, so that an accepted file can't influence the verdict on the next
    // one.
    C_LoaderM3 l;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        const std::string ruta = Ruta("x.vqm");
        Escribe(ruta, k.bytes.d);
        EXPECT_EQ(l.Is(ruta.c_str()), k.es);
        // Is and Load have to agree: what the first refuses the second returns null for.
        C_Cancion* c = l.Load(ruta.c_str(), nullptr);
        EXPECT_EQ(c != nullptr, k.es);
        delete c;
    }
    EXPECT_FALSE(l.Is(Ruta("missing.vqm").c_str()));
    EXPECT_EQ(l.Load(Ruta("missing.vqm").c_str(), nullptr), nullptr);
    // This call reports by number, and 1 stands for failure here.
    EXPECT_EQ(l.LoadModule(Ruta("missing.vqm").c_str()), 1);
}

TEST(M3Lectura, OlderInfoChunksAndTheOldMixerChunkLoad) {
    // Version 1 ends after the channel count. The second and fourth strings and the two numbers
    // are filled, to show that the reader steps over them and doesn't mix them up with name or
    // comments.
    const B v1 = Chunk(0x00010001u, B().str("Uno").str("x").str("notas").str("y").u32(5).u32(6).u8(150).u8(8).u8(6));
    const B v2 = Chunk(0x00010002u, B().str("Dos").str("").str("").str("").u32(0).u32(0).u8(90).u8(2).u8(1).str("vis.dll"));
    // The old mixer chunk carries the amplification and nothing else, so sub-groups and routes
    // must be found at their defaults afterwards.
    const B mixer1 = Chunk(0x00050001u, B().f32(3.0f));

    C_Cancion* c = Carga(B().cat(Cabecera()).cat(v1).cat(mixer1).cat(FinLista()));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->DameNombre(), "Uno");
    EXPECT_STREQ(c->DameComments(), "notas");
    EXPECT_EQ(c->DameBPM(), 150);
    EXPECT_EQ(c->DameTempo(), 8);
    EXPECT_EQ(c->DameNumCanales(), 6);
    EXPECT_STREQ(c->DameGfxEffectDLLName(), "");
    EXPECT_EQ(c->DameAmplificacion(), 3.0f);
    EXPECT_EQ(c->DameSubGrupo(0)->gain, 1.0f);
    // The default route rule again: effect 0, route 0 aims at 0 + 1 + 0 = 1.
    EXPECT_EQ(c->DameRuta(0)->destino[0], 1);
    delete c;

    c = Carga(B().cat(Cabecera()).cat(v2).cat(FinLista()));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->DameNombre(), "Dos");
    EXPECT_EQ(c->DameBPM(), 90);
    EXPECT_EQ(c->DameTempo(), 2);
    EXPECT_EQ(c->DameNumCanales(), 2);  // a count of 1 is brought up to 2
    EXPECT_STREQ(c->DameGfxEffectDLLName(), "vis.dll");
    delete c;
}

TEST(M3Lectura, UnknownChunksAndVersionsAreSkippedAndRaiseTheFlag) {
    const B info = Info("Nombre", "", 130, 5, 8, "");
    struct Caso {
        const char* que;
        B fichero;
    };
    // Each case puts something unknown at a different depth: top level, a newer version of a known
    // chunk, an entry of a list, a block within a pattern, and a sub-chunk of an instrument. In
    // all of them the length alone must carry the reader over it to the data behind.
    const Caso casos[] = {
        {"type 7 between chunks", B().cat(Cabecera()).cat(Chunk(0x00070001u, B().u32(1).u32(2))).cat(info).cat(FinLista())},
        {"info version 4", B().cat(Cabecera()).cat(Chunk(0x00010004u, B().zeros(40))).cat(info).cat(FinLista())},
        {"instrument version 5",
         B().cat(Cabecera()).cat(info).cat(Lista(0x00030001u, {Chunk(0x00010005u, B().u8(0).zeros(30))})).cat(FinLista())},
        {"unknown channel block",
         B().cat(Cabecera()).cat(info).cat(Patrones(8, {0}, 1, 0, {Patron(0, 64, {ChunkW(0x0201, B().zeros(5))})})).cat(FinLista())},
        {"unknown instrument sub-chunk",
         B().cat(Cabecera()).cat(info).cat(Lista(0x00030001u, {Chunk(0x00010003u, B().u8(1).cat(ValoresIns().CuerpoV3(
                                                                   B().cat(Chunk(0x00090001u, B().u32(7))).cat(FinLista()))))}))
             .cat(FinLista())},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        bool nuevos = false;
        C_Cancion* c = Carga(k.fichero, nullptr, &nuevos);
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(nuevos);
        EXPECT_STREQ(c->DameNombre(), "Nombre");
        EXPECT_EQ(c->DameBPM(), 130);
        // Slot 0 is the one the version 5 instrument names, and it must stay empty. The case with
        // the unknown sub-chunk uses slot 1 to keep out of the way.
        EXPECT_EQ(c->DameInstrumento(0), nullptr);
        delete c;
    }
}

TEST(M3Lectura, APatternForSlot0ReplacesTheDefaultAndKeepsItsLineCount) {
    // Channel 1, last row 1, first row 0: note 24 in row 0 and instrument 3 in row 1.
    const B canal = ChunkW(0x0101, B().u8(1).u8(1).u8(0).u8(0x82).u8(24).u8(0x84).u8(3));
    // 17 lines, where the default pattern has 64, so keeping the old pattern would be noticed.
    // Only one of the ten channels has a block; the others have to stay empty.
    const B f = ArchivoCon(Patrones(10, {0}, 1, 0, {Patron(0, 17, {canal})}));
    C_Cancion* c = Carga(f);
    ASSERT_NE(c, nullptr);
    C_Patron* p = c->DamePatron(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->DameNumLineas(), 17);
    EXPECT_EQ(p->DamePosTrack(1, 0)->nota, 24);
    EXPECT_EQ(p->DamePosTrack(1, 1)->instrumento, 3);
    EXPECT_TRUE(p->DamePosTrack(0, 0)->EstaVacia());
    delete c;
}

TEST(M3Lectura, OlderInstrumentVersionsLoadWithTheirDefaults) {
    ValoresIns v;
    v.oscpos = 0.375f;
    v.qoscpos = 0.625f;
    // The version 1 envelope has no index byte and starts with the kind: pan, on, two points at
    // 0/10 and 30/20, sustain at point 1. The version 2 one starts with index 6, then kind 4. Both
    // are nested in each instrument below, since body and envelope versions are independent.
    const B anidados = B().cat(Chunk(0x00020001u, B().u8(2).u8(1).u8(2).u16(0).u16(10).u16(30).u16(20).u8(1).u8(1).u8(0).u8(0).u8(0)))
                           .cat(Chunk(0x00020002u, B().u8(6).u8(4).u8(1).u8(1).u16(0).u16(60).u8(0).u8(0).u8(0).u8(0).u8(0)))
                           .cat(FinLista());
    const B f = ArchivoCon(PatronesDefecto(), Lista(0x00030001u, {
                                                                     Chunk(0x00010001u, B().u8(1).cat(v.CuerpoV1(anidados))),
                                                                     Chunk(0x00010002u, B().u8(2).cat(v.CuerpoV2(anidados))),
                                                                     Chunk(0x00010003u, B().u8(3).cat(v.CuerpoV3(anidados))),
                                                                 }));
    bool nuevos = true;
    C_Cancion* c = Carga(f, nullptr, &nuevos);
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(nuevos);

    C_Instrumento* v1 = c->DameInstrumento(1);
    C_Instrumento* v2 = c->DameInstrumento(2);
    C_Instrumento* v3 = c->DameInstrumento(3);
    // All three are used below without further checks.
    ASSERT_TRUE(v1 && v2 && v3);
    for (C_Instrumento* ins : {v1, v2, v3}) {
        EsperaComun(v, ins);
        // Version 1 envelopes name envelope 0 of their kind; version 2 give the index.
        const C_Enveloppe* pan = ins->DameEnvelope(ENV_PAN, 0);
        EXPECT_EQ(pan->DameActivo(), 1);
        EXPECT_EQ(pan->DameNumPuntos(), 2);
        EXPECT_EQ(pan->DamePunto(1)->x, 30);
        EXPECT_EQ(pan->DamePunto(1)->y, 20);
        EXPECT_EQ(pan->DameSustainActivo(), 1);
        EXPECT_EQ(pan->DamePuntoSustain(), 1);
        EXPECT_EQ(ins->DameEnvelope(ENV_Q, 6)->DameActivo(), 1);
        EXPECT_EQ(ins->DameEnvelope(ENV_Q, 6)->DamePunto(0)->y, 60);
        EXPECT_EQ(ins->DameTipo(), 0);  // the stored type never makes a synth instrument
    }
    // Version 1 and 2 take the wave-out flag from its own byte.
    EXPECT_EQ(v1->DameWaveOutOn(), v.waveout);
    EXPECT_EQ(v2->DameWaveOutOn(), v.waveout);
    EsperaV3(v, v3);

    // Version 1: oscillator positions, and defaults for what it lacks.
    EXPECT_EQ(v1->DameFiltro()->oscpos, 0.375f);
    EXPECT_EQ(v1->DameFiltro()->qoscpos, 0.625f);
    EXPECT_EQ(v1->DameFiltro()->oscforma, 0);
    EXPECT_EQ(v1->DameFiltro()->qoscforma, 0);
    EXPECT_EQ(v1->DameFiltro()->tipo, 1);
    for (int i = 0; i < 20; i++) EXPECT_EQ(v1->pateffects[i], i);
    // Version 2: remap and filter shapes, but balance, transpose and tune stay at their defaults.
    for (int i = 0; i < 20; i++) EXPECT_EQ(v2->pateffects[i], v.remap[i]);
    EXPECT_EQ(v2->DameFiltro()->tipo, v.filtrotipo);
    EXPECT_EQ(v2->DameFiltro()->oscforma, v.oscforma);
    for (C_Instrumento* ins : {v1, v2}) {
        // The version 2 body holds 0.3 in this place, so 0.5 can only be the default.
        EXPECT_EQ(ins->balance, 0.5f);
        EXPECT_EQ(ins->transpose, 0);
        EXPECT_EQ(ins->tune, 0);
        // Exactly the three sub-groups that the test values switch on. Number 1 is off there too
        // and would prove nothing.
        EXPECT_EQ(0, ins->subgrupos[0] | ins->subgrupos[2] | ins->subgrupos[3]);
    }
    for (C_Instrumento* ins : {v1, v2, v3}) {
        EXPECT_EQ(ins->synthdevice, 0);
        EXPECT_EQ(ins->midi.synth, 0);
        EXPECT_EQ(ins->midi.controladores[1], C_InstrMIDI::kSinControlador);
        EXPECT_EQ(ins->envios[5].destino, 5);
    }
    delete c;
}

TEST(M3Lectura, TheMidiOnlyByteDecidesWaveOutInVersions3And4) {
    // With 0 the own byte also says 0 while the MIDI-only byte asks for wave out on; with 1 both
    // are reversed. The expected result is 1 - midionly in both rounds, so following the own byte
    // would fail each time.
    for (int midionly : {0, 1}) {
        SCOPED_TRACE(midionly);
        ValoresIns v;
        v.waveout = static_cast<uint8_t>(midionly);  // the own byte says the opposite
        v.midionly = midionly;
        const B f = ArchivoCon(PatronesDefecto(), Lista(0x00030001u, {Chunk(0x00010003u, B().u8(0).cat(v.CuerpoV3(FinLista()))),
                                                                      Chunk(0x00010004u, B().u8(1).cat(v.CuerpoV4(FinLista())))}));
        C_Cancion* c = Carga(f);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->DameInstrumento(0)->DameWaveOutOn(), 1 - midionly);
        EXPECT_EQ(c->DameInstrumento(1)->DameWaveOutOn(), 1 - midionly);
        delete c;
    }
}

TEST_F(M3Ficheros, InstrumentFilesOfBothGenerationsLoadAndAnythingElseIsRefused) {
    ValoresIns v;
    // Three 8-bit values. Loading multiplies by 256, which turns 1, 0x80 and 0x7F into 256, -32768
    // and 32512.
    const B muestra = Chunk(0x00010001u, B().u8(1).str("s").u8(64).u8(0).i8(5).i8(-2).u8(8).u32(0).u32(3).u8(1)
                                             .cat(Chunk(0x00010003u, B().u32(3).u8(1).u8(1).u8(0x80).u8(0x7F)))
                                             .cat(FinLista()));
    const B anidados = B().cat(muestra).cat(FinLista());
    C_LoaderM3 l;

    // The older instrument files have a four-letter magic without a version number and always a
    // version 1 body.
    Escribe(Ruta("viejo.vqi"), B().raw("VXRI").cat(v.CuerpoV1(anidados)).d);
    C_Instrumento* a = l.LoadInstrument(Ruta("viejo.vqi").c_str());
    ASSERT_NE(a, nullptr);
    EsperaComun(v, a);
    ASSERT_NE(a->DameSample(1), nullptr);
    EXPECT_EQ(a->DameSample(1)->DameVolumen(), 64);
    EXPECT_EQ(a->DameSample(1)->DameRelNota(), -2);
    EXPECT_EQ(a->DameSample(1)->DameTamMuestra(), 3u);
    EXPECT_EQ(a->DameSample(1)->DameMuestra()[1], -32768.0f);
    EXPECT_EQ(a->DameSample(1)->DameMuestra()[2], 32512.0f);
    delete a;

    Escribe(Ruta("nuevo.vqi"), B().raw("XVXRI0003").cat(v.CuerpoV3(anidados)).d);
    a = l.LoadInstrument(Ruta("nuevo.vqi").c_str());
    ASSERT_NE(a, nullptr);
    EsperaV3(v, a);
    delete a;

    // A valid body follows each of them, so the magic is the only reason to refuse. With the empty
    // string the file starts with the instrument's name.
    for (const char* malo : {"XVXRI0004", "VXR", "", "REVI3"}) {
        SCOPED_TRACE(malo);
        Escribe(Ruta("malo.vqi"), B().raw(malo).cat(v.CuerpoV3(anidados)).d);
        EXPECT_EQ(l.LoadInstrument(Ruta("malo.vqi").c_str()), nullptr);
    }
    EXPECT_EQ(l.LoadInstrument(Ruta("missing.vqi").c_str()), nullptr);
}

TEST(M3Lectura, PlugInsThatCannotBeLoadedAreReportedOrNameTheInstrument) {
    // The same plug-in in both effect versions. Version 1 has no gain, balance or mute between the
    // switch and the parameter count.
    const B efectos = Lista(0x00040001u, {
        Chunk(0x00010001u, B().u8(0).str("C:\\fx\\echo.dll").str("Echo").u8(1).u32(2).f32(1.0f).f32(2.0f)),
        Chunk(0x00010002u, B().u8(1).str("C:\\fx\\echo.dll").str("Echo").u8(1).f32(1.0f).f32(0.5f).u8(0).u32(0)),
    });
    const B synths = Lista(0x00060001u, {Chunk(0x00010001u, B().u8(3).str("E:\\i\\pad.dll").str("Pad").u32(0).u8(0)
                                                               .zeros(16 * 6).f32(0.0f).f32(1.0f).u8(0).zeros(4))});
    // A synth inside an instrument, with its path and one parameter.
    const B ins = Lista(0x00030001u, {Chunk(0x00010004u, B().u8(0).cat(ValoresIns().CuerpoV4(
                                                             B().cat(Chunk(0x00030001u, B().str("C:\\vst\\fm.dll").u32(0).u8(0).u8(0).u32(1).f32(0.5f)))
                                                                 .cat(FinLista()))))});
    const B f = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ins, efectos, MixerDefecto(1.0f), synths);
    TLoaderModsError err;
    C_Cancion* c = Carga(f, &err);
    ASSERT_NE(c, nullptr);
    // Two effects and one song synth, in the order of their chunks. The instrument's synth takes
    // no entry.
    ASSERT_EQ(err.count, 3);
    // Version 1 names the stored path, version 2 the file name.
    EXPECT_STREQ(err.texts[0], "Can't load effect C:\\fx\\echo.dll");
    EXPECT_STREQ(err.texts[1], "Can't load effect echo.dll");
    EXPECT_STREQ(err.texts[2], "Can't load Synth pad.dll");
    EXPECT_EQ(c->DameEfecto(0), nullptr);
    EXPECT_EQ(c->DameSynth(3), nullptr);
    // Here the full path is given, in contrast to the file name in the messages for version 2
    // effects and for synths. The stored name of the instrument is replaced.
    EXPECT_STREQ(c->DameInstrumento(0)->DameNombre(), "ERROR SYNTH: C:\\vst\\fm.dll");
    delete c;

    // Without an error record the same file loads too.
    c = Carga(f, nullptr);
    EXPECT_NE(c, nullptr);
    delete c;
}

TEST(M3Lectura, ErrorsPastTheTwentiethAreDropped) {
    std::vector<B> subs;
    // The slot is taken modulo 10 to keep it inside the effect slots; several records then name
    // the same one, and each still has to be reported. The name carries the running number, so the
    // test can tell which message was dropped.
    for (int i = 0; i < 21; i++) subs.push_back(Chunk(0x00010002u, B().u8(i % 10).str(("fx" + std::to_string(i) + ".dll").c_str()).str("").u8(0).f32(1).f32(1).u8(0).u32(0)));
    const B f = Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ListaVacia(0x00030001u), Lista(0x00040001u, subs),
                        MixerDefecto(1.0f), ListaVacia(0x00060001u));
    TLoaderModsError err;
    C_Cancion* c = Carga(f, &err);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(err.count, 20);
    // Message 20 is the one for fx19, so the first twenty are kept and the one for fx20 is lost,
    // not the other way round.
    EXPECT_STREQ(err.texts[19], "Can't load effect fx19.dll");
    delete c;
}

// =============================================================================================
// Reader: hostile and damaged files

TEST(M3Hostil, LengthsPastTheirParentOrZeroEndTheWalkWithoutOverrun) {
    // Used behind most of the damaged chunks: if its values turn up in the song, the reader has
    // found its way past the damage.
    const B info = Info("Ok", "", 130, 5, 8, "");
    struct Caso {
        const char* que;
        B fichero;
        const char* nombre;
    };
    std::vector<Caso> casos;
    // A top-level chunk claiming more than the file: read what is there.
    B corto = B().cat(Cabecera()).u32(0x00010003u).u32(0xFFFFFFF0u).str("Ok").str("").str("").str("").u32(0).u32(0).u8(130).u8(5).u8(8);
    casos.push_back({"info past the end", corto, "Ok"});
    // A pattern sub-chunk claiming more than its patterns chunk: the chunk after it still loads.
    B pats;
    // The sub-chunk claims about 2 GB but holds three bytes, slot 3 and 4 lines. Its parent has a
    // correct length, so cutting the claim to the parent puts the reader exactly on the info
    // chunk.
    pats.u8(8).zeros(256).u8(1).u8(0).u32(0x00010001u).u32(0x7FFFFFFFu).u8(3).u16(4);
    casos.push_back({"pattern past its chunk", B().cat(Cabecera()).cat(Chunk(0x00020001u, pats)).cat(info).cat(FinLista()), "Ok"});
    // Thousands of empty unknown chunks: each still moves the walk on.
    B vacios = B().cat(Cabecera());
    // 5000 headers of 8 bytes and length 0. Only the header size moves the reader forward, so this
    // would hang if the step were the length alone.
    for (int i = 0; i < 5000; i++) vacios.u32(0x00420001u).u32(0);
    casos.push_back({"empty unknown chunks", vacios.cat(info).cat(FinLista()), "Ok"});
    // Known chunks of length 0 keep the defaults.
    casos.push_back({"empty known chunks", B().cat(Cabecera()).cat(Chunk(0x00010003u, B())).cat(Chunk(0x00020001u, B()))
                                               .cat(Chunk(0x00050002u, B())).cat(Chunk(0x00030001u, B())).cat(info).cat(FinLista()),
                     "Ok"});
    // A channel block longer than its pattern.
    casos.push_back({"channel block past its pattern",
                     B().cat(Cabecera()).cat(info).cat(Patrones(8, {0}, 1, 0, {Patron(0, 4, {B().u16(0x0101).u16(0xFFFF).u8(0).u8(3).u8(0).u8(0x82).u8(5)})}))
                         .cat(FinLista()),
                     "Ok"});
    // A file ending inside a header.
    casos.push_back({"cut in a header", B().cat(Cabecera()).cat(info).u32(0x00020001u).u16(7), "Ok"});

    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        C_Cancion* c = Carga(k.fichero);
        ASSERT_NE(c, nullptr);
        EXPECT_STREQ(c->DameNombre(), k.nombre);
        EXPECT_EQ(c->DameBPM(), 130);
        EXPECT_EQ(c->DameNumCanales(), 8);
        // Pattern 0 has to exist after every case, including those whose patterns chunk is empty
        // or cut, because the default song supplies it.
        ASSERT_NE(c->DamePatron(0), nullptr);
        delete c;
    }
}

TEST(M3Hostil, EveryPrefixOfARichFileLoadsOrIsRefusedWithoutHarm) {
    InstrumentoCompleto completo;
    C_Cancion* a = CancionCompleta(completo);
    const std::vector<uint8_t> img = Imagen(a);
    delete a;
    // Every cut inside the header and the first chunks, then cuts spread over the rest.
    for (size_t n = 0; n < img.size(); n += (n < 400 ? 1 : 37)) {
        // A fresh loader for every cut, so each length is judged by itself.
        C_LoaderM3 l;
        C_Cancion* c = l.LoadDesdeMemoria(img.data(), n, nullptr);
        // 8 bytes of chunk header and the 5 letters of REVI3. From 13 bytes on, anything missing
        // is filled with defaults and the song counts as loaded.
        EXPECT_EQ(c != nullptr, n >= 13) << n;  // the header's magic decides
        delete c;
    }
    // Built again because the first one is gone; the image of an instrument is taken from slot 3,
    // the one with samples, envelopes and synth.
    a = CancionCompleta(completo);
    const std::vector<uint8_t> ins = CM3Saver::ImagenInstrumento(a->DameInstrumento(3));
    delete a;
    for (size_t n = 0; n < ins.size(); n++) {
        C_LoaderM3 l;
        C_Instrumento* i = l.LoadInstrumentDesdeMemoria(ins.data(), n);
        // Nine is the length of XVXRI0003. With the magic and nothing behind it, an instrument
        // still results.
        EXPECT_EQ(i != nullptr, n >= 9) << n;
        delete i;
    }
}

TEST(M3Hostil, SampleCountsLargerThanTheDataOnlyTakeTheValuesThere) {
    struct Caso {
        const char* que;
        uint32_t id;
        B datos;
        uint32_t longitud;
        uint8_t stereo;
    };
    // The count is limited to the whole values present: 5 bytes give 5 values, and 5 bytes of
    // 16-bit data give 2 with one byte over. In stereo the 3 floats are cut to 2, so that left and
    // right stay paired. Without any values, or with the count itself cut off, the sample exists
    // with length 0.
    const Caso casos[] = {
        {"8-bit, count 4G", 0x00010003u, B().u32(0xFFFFFFFFu).u8(1).u8(1).u8(2).u8(3).u8(4).u8(5), 5, 0},
        {"16-bit, odd byte left", 0x00010002u, B().u32(1000).u8(1).i16(7).i16(8).u8(9), 2, 0},
        {"float, stereo, odd count", 0x00010001u, B().u32(3).u8(2).f32(1).f32(2).f32(3), 2, 1},
        {"float, no values", 0x00010001u, B().u32(0x40000000u).u8(1), 0, 0},
        {"count header cut", 0x00010001u, B().u8(1), 0, 0},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        const B muestra = Chunk(0x00010001u, B().u8(0).str("").u8(64).u8(128).i8(0).i8(0).u8(8).u32(0).u32(0).u8(0)
                                                 .cat(Chunk(k.id, k.datos)).cat(FinLista()));
        C_LoaderM3 l;
        // Wrapped in an instrument file, the shortest way to get a sample read.
        const B f = B().raw("XVXRI0003").cat(ValoresIns().CuerpoV3(B().cat(muestra).cat(FinLista())));
        C_Instrumento* ins = l.LoadInstrumentDesdeMemoria(f.d.data(), f.d.size());
        ASSERT_NE(ins, nullptr);
        ASSERT_NE(ins->DameSample(0), nullptr);
        EXPECT_EQ(ins->DameSample(0)->DameTamMuestra(), k.longitud);
        // The model counts channels, 1 for mono and 2 for stereo, while the case holds a 0 or 1
        // flag.
        EXPECT_EQ(ins->DameSample(0)->DameMonoStereo(), k.stereo + 1);
        delete ins;
    }
}

TEST(M3Hostil, LineCountsRowsAndChannelsOutsideTheModelAreKeptInside) {
    // Line counts 0 and 1000; a track of 16 lines whose block claims rows 10 to 200; channel 64
    // and channel 200; first row after the last row.
    B filas = B().u8(1).u8(200).u8(10);
    // 191 cells, each with its row modulo 96 as note, so a cell read into the wrong row is
    // recognised by its value. Rows 10 to 15 fit the 16-line pattern; the others must be read past
    // without being stored.
    for (int i = 10; i <= 200; i++) filas.u8(0x82).u8(i % 96);
    const B pats = Patrones(8, {0}, 1, 0, {
                                              Patron(0, 0, {ChunkW(0x0101, B().u8(0).u8(0).u8(0).u8(0x82).u8(3))}),
                                              Patron(1, 1000, {ChunkW(0x0101, B().u8(2).u8(255).u8(255).u8(0x84).u8(9))}),
                                              Patron(2, 16, {ChunkW(0x0101, filas),
                                                             ChunkW(0x0101, B().u8(64).u8(0).u8(0).u8(0x82).u8(1)),
                                                             ChunkW(0x0101, B().u8(200).u8(0).u8(0).u8(0x82).u8(1)),
                                                             ChunkW(0x0101, B().u8(3).u8(2).u8(5).u8(0x82).u8(1))}),
                                          });
    const B info = Chunk(0x00010003u, B().str("").str("").str("").str("").u32(0).u32(0).u8(125).u8(6).u8(200).str("").u32(0));
    C_Cancion* c = Carga(B().cat(Cabecera()).cat(info).cat(pats).cat(FinLista()));
    ASSERT_NE(c, nullptr);
    // 200 from the info chunk cut to the 64 channels there are. The patterns chunk says 8, and
    // that does not take effect.
    EXPECT_EQ(c->DameNumCanales(), 64);
    // At least one line and at most 256: 0 becomes 1 here, and 1000 becomes 256 below.
    EXPECT_EQ(c->DamePatron(0)->DameNumLineas(), 1);
    EXPECT_EQ(c->DamePatron(0)->DamePosTrack(0, 0)->nota, 3);
    EXPECT_EQ(c->DamePatron(1)->DameNumLineas(), 256);
    EXPECT_EQ(c->DamePatron(1)->DamePosTrack(2, 255)->instrumento, 9);
    C_Patron* p = c->DamePatron(2);
    EXPECT_EQ(p->DameNumLineas(), 16);
    // The last row that fits still gets its own note, 15.
    EXPECT_EQ(p->DamePosTrack(1, 15)->nota, 15);
    EXPECT_TRUE(p->DamePosTrack(1, 9)->EstaVacia());
    // The block for channel 3 ends at row 2 and starts at row 5, so it describes no rows, and its
    // one cell must not land anywhere.
    for (int l = 0; l < 16; l++) EXPECT_TRUE(p->DamePosTrack(3, l)->EstaVacia());
    delete c;

    // A channel count of 0 is brought up to 2.
    const B cero = Chunk(0x00010003u, B().str("").str("").str("").str("").u32(0).u32(0).u8(125).u8(6).u8(0).str("").u32(0));
    c = Carga(B().cat(Cabecera()).cat(cero).cat(FinLista()));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->DameNumCanales(), 2);
    delete c;
}

TEST(M3Hostil, CellsNamingThingsOutsideTheSongAreRepaired) {
    // Row 0 has no flag byte: effect 0x30, note 120, instrument 200, volume 64, parameter 5. Row 1
    // has 0x86, note and instrument, with 100 and 129. Instrument numbers in cells count from 1,
    // so 129 is just past the last of 128.
    const B canal = ChunkW(0x0101, B().u8(0).u8(1).u8(0).u8(0x30).u8(120).u8(200).u16(64).u8(5).u8(0x86).u8(100).u8(129));
    C_Cancion* c = Carga(ArchivoCon(Patrones(10, {0}, 1, 0, {Patron(0, 64, {canal})})));
    ASSERT_NE(c, nullptr);
    const C_PosTrack* t = c->DamePatron(0)->DamePosTrack(0, 0);
    EXPECT_EQ(t->efecto, 0);
    // The parameter is cleared together with the effect it belonged to, although 5 is a possible
    // value by itself.
    EXPECT_EQ(t->parametro, 0);
    EXPECT_EQ(t->nota, kNotaVacia);
    EXPECT_EQ(t->instrumento, 0);
    // Only the fields that are out of range are reset; the volume in the same cell is kept.
    EXPECT_EQ(t->volumen, 64);
    t = c->DamePatron(0)->DamePosTrack(0, 1);
    EXPECT_EQ(t->nota, kNotaVacia);
    EXPECT_EQ(t->instrumento, 0);
    delete c;
}

TEST(M3Hostil, SlotsAndIndexesOutsideTheModelAreDropped) {
    ValoresIns v;
    // Sample slot 20, envelope index 9, kinds 0 and 5, an envelope of 200 points whose closing
    // fields must still be read after all of them.
    B pts;
    // The height is taken modulo 65 to stay within 0 to 64, so the number of points is the only
    // thing wrong with this envelope.
    for (int i = 0; i < 200; i++) pts.u16(i).u16(i % 65);
    // Besides the bad ones there is sample slot 15, placed after slot 20 in the file. It has to
    // load, which shows that a dropped sample doesn't end the walk. Neither has any sample data.
    const B anidados = B().cat(Chunk(0x00010001u, B().u8(20).str("x").u8(1).u8(1).u8(1).u8(1).u8(8).u32(0).u32(0).u8(0).cat(FinLista())))
                           .cat(Chunk(0x00010001u, B().u8(15).str("ultimo").u8(1).u8(1).u8(1).u8(1).u8(8).u32(0).u32(0).u8(0).cat(FinLista())))
                           .cat(Envelope(9, 1, 1, {{0, 1}}, 0, 0, 0, 0, 0))
                           .cat(Envelope(0, 0, 1, {{0, 1}}, 0, 0, 0, 0, 0))
                           .cat(Envelope(0, 5, 1, {{0, 1}}, 0, 0, 0, 0, 0))
                           .cat(Chunk(0x00020002u, B().u8(3).u8(3).u8(1).u8(200).cat(pts).u8(1).u8(7).u8(1).u8(2).u8(4)))
                           .cat(FinLista());
    // Instrument 200 is outside and comes first; 127, the last slot, has to load from the same
    // nested chunks.
    const B ins = Lista(0x00030001u, {Chunk(0x00010004u, B().u8(200).cat(v.CuerpoV4(anidados))),
                                      Chunk(0x00010004u, B().u8(127).cat(v.CuerpoV4(anidados)))});
    // The parameter count claims 4G values and none follow, so it can't be used to reserve memory
    // or to loop unchecked.
    const B efectos = Lista(0x00040001u, {Chunk(0x00010002u, B().u8(250).str("a.dll").str("").u8(0).f32(1).f32(1).u8(0).u32(0xFFFFFFFFu))});
    const B synths = Lista(0x00060001u, {Chunk(0x00010001u, B().u8(250).str("b.dll").str("").u32(0x7FFFFFFFu))});
    TLoaderModsError err;
    C_Cancion* c = Carga(Archivo(Info("", "", 125, 6, 10, ""), PatronesDefecto(), ins, efectos, MixerDefecto(1.0f), synths), &err);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNumInstruments(), 1);
    C_Instrumento* i = c->DameInstrumento(127);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->DameSample(15) != nullptr, true);
    EXPECT_STREQ(i->DameSample(15)->GetName(), "ultimo");
    EXPECT_EQ(c->GetNumSamples(), 1);
    // Looks at every envelope but the valid one. Kinds count from 1, so 0 and 5 would fall just
    // before and just after the four kinds, and index 9 would run into a neighbour if it were used
    // unchecked.
    for (int t = 0; t < ENV_TIPOS; t++)
        for (int e = 0; e < kEnvsPorTipo; e++)
            if (!(t == ENV_CUTOFF && e == 3)) {
                EXPECT_EQ(i->DameEnvelope(t, e)->DameActivo(), 0) << t << e;
            }
    const C_Enveloppe* env = i->DameEnvelope(ENV_CUTOFF, 3);
    EXPECT_EQ(env->DameActivo(), 1);
    // 200 points were announced and 12 are kept; the last one kept is point 11, with position 11.
    EXPECT_EQ(env->DameNumPuntos(), 12);
    EXPECT_EQ(env->DamePunto(11)->x, 11);
    EXPECT_EQ(env->DameSustainActivo(), 1);
    // This and the values after it stand behind all 200 points in the file. Reading them after
    // only 12 points would give coordinates instead.
    EXPECT_EQ(env->DamePuntoSustain(), 7);
    EXPECT_EQ(env->DameLoopActivo(), 1);
    EXPECT_EQ(env->DamePuntoIniLoop(), 2);
    EXPECT_EQ(env->DamePuntoFinLoop(), 4);
    // One for the effect and one for the synth: a slot out of range does not silence the report.
    EXPECT_EQ(err.count, 2);
    delete c;
}

TEST(M3Hostil, NonNativeDataIsRefused) {
    // Nothing at all, text from another format, native chunks without the header in front, and a
    // header whose magic differs in the last letter.
    const B casos[] = {B(), B().raw("Extended Module: "), B().cat(Info("x", "", 125, 6, 4, "")).cat(FinLista()),
                       B().u32(0xFFFE0001u).u32(9).raw("REVI4").u32(7600)};
    for (const B& k : casos) EXPECT_EQ(Carga(k), nullptr);
    C_LoaderM3 l;
    // A size without data must be refused before the first byte is read.
    EXPECT_EQ(l.LoadDesdeMemoria(nullptr, 10, nullptr), nullptr);
    EXPECT_EQ(l.LoadInstrumentDesdeMemoria(nullptr, 10), nullptr);
}

// Inputs the fuzzer once tripped over, and the seeds it starts from: each loads (or is refused)
// without harm, and whatever loads saves and reloads to the same bytes.
TEST(M3Hostil, FuzzRegressionsAndSeedsLoadSafely) {
    // Two folders up from this source file and into fuzz. The path comes from the compiler, so the
    // source tree has to be reachable when the test runs.
    const fs::path base = fs::path(__FILE__).parent_path().parent_path() / "fuzz";
    // Counts the files tried. A missing folder is skipped, so without the check at the end the
    // test would pass even with nothing to read.
    size_t vistos = 0;
    for (const char* carpeta : {"regressions/m3", "corpus/m3"}) {
        if (!fs::is_directory(base / carpeta)) continue;
        for (const auto& e : fs::directory_iterator(base / carpeta)) {
            if (!e.is_regular_file()) continue;
            SCOPED_TRACE(e.path().string());
            vistos++;
            std::vector<uint8_t> d;
            ASSERT_TRUE(LeeFicheroEntero(e.path().string().c_str(), d));
            TLoaderModsError err;
            C_LoaderM3 l;
            if (C_Cancion* c = l.LoadDesdeMemoria(d.data(), d.size(), &err)) {
                // The image of the loaded song, not the input: loading repairs and drops things,
                // so the input need not be reproduced. What has been loaded once must be stable
                // from then on.
                const std::vector<uint8_t> img = Imagen(c);
                C_LoaderM3 otro;
                C_Cancion* c2 = otro.LoadDesdeMemoria(img.data(), img.size(), nullptr);
                ASSERT_NE(c2, nullptr);
                EXPECT_EQ(Imagen(c2), img);
                delete c2;
                delete c;
            }
            // Every input is also offered as an instrument file, since the two formats have
            // separate magics and the folders hold both kinds.
            if (C_Instrumento* i = l.LoadInstrumentDesdeMemoria(d.data(), d.size())) {
                const std::vector<uint8_t> img = CM3Saver::ImagenInstrumento(i);
                C_Instrumento* i2 = l.LoadInstrumentDesdeMemoria(img.data(), img.size());
                ASSERT_NE(i2, nullptr);
                EXPECT_EQ(CM3Saver::ImagenInstrumento(i2), img);
                delete i2;
                delete i;
            }
        }
    }
    EXPECT_GT(vistos, 0u);
}

}  // namespace

namespace {

// The hand-made seeds give the fuzzer each instrument body version and each mixer chunk whole:
// if one stopped loading as written, the fuzzer would start from a refused file.
TEST(M3Hostil, SeedsOfEachInstrumentAndMixerVersionLoadWhole) {
    const fs::path base = fs::path(__FILE__).parent_path().parent_path() / "fuzz" / "corpus" / "m3";
    // File name and expected amplification. A value other than the default 1 shows that the mixer
    // chunk was really read.
    const std::pair<const char*, float> casos[] = {
        {"instrumentos_v1.vqm", 0.75f}, {"instrumentos_v2.vqm", 0.75f}, {"instrumentos_v3.vqm", 0.75f},
        {"instrumentos_v4.vqm", 0.75f}, {"mezclador_v1.vqm", 0.75f},    {"mezclador_v2.vqm", 0.75f},
    };
    for (const auto& [nombre, amplificacion] : casos) {
        SCOPED_TRACE(nombre);
        std::vector<uint8_t> d;
        ASSERT_TRUE(LeeFicheroEntero((base / nombre).string().c_str(), d));
        C_LoaderM3 l;
        TLoaderModsError err;
        // Owned by a smart pointer, so the song is also freed when a fatal assertion leaves the
        // test early.
        std::unique_ptr<C_Cancion> c(l.LoadDesdeMemoria(d.data(), d.size(), &err));
        ASSERT_NE(c, nullptr);
        // No chunk was skipped as unknown, which is what loading whole means here, together with
        // the fields below.
        EXPECT_FALSE(l.NEWChunksFound());
        EXPECT_STREQ(c->DameNombre(), "Seed");
        EXPECT_EQ(c->DameAmplificacion(), amplificacion);
        // The second instrument lies behind the first in the file, so finding it intact shows that
        // the first body was consumed to its exact end.
        for (int slot : {0, 5}) {
            const C_Instrumento* ins = c->DameInstrumento(slot);
            ASSERT_NE(ins, nullptr) << slot;
            EXPECT_STREQ(ins->DameNombre(), slot == 0 ? "Ins" : "Second");
            EXPECT_EQ(ins->DameNumSamples(), 2);
        }
    }
    // Only these two, as instrument files exist with version 1 and version 3 bodies alone.
    for (const char* nombre : {"instrumento_v1.vqi", "instrumento_v3.vqi"}) {
        SCOPED_TRACE(nombre);
        std::vector<uint8_t> d;
        ASSERT_TRUE(LeeFicheroEntero((base / nombre).string().c_str(), d));
        C_LoaderM3 l;
        std::unique_ptr<C_Instrumento> ins(l.LoadInstrumentDesdeMemoria(d.data(), d.size()));
        ASSERT_NE(ins, nullptr);
        EXPECT_STREQ(ins->DameNombre(), "Ins");
        EXPECT_EQ(ins->DameNumSamples(), 2);
        EXPECT_FALSE(l.NEWChunksFound());
    }
}

}  // namespace
