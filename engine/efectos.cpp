// Pattern commands: the row part that PlayLinea runs for every channel when a row is read, and the
// tick part that runs on the other ticks of the row.
#include <algorithm>

#include "engine/sndplayer.h"
#include "platform/system.h"
#include "plugins/host/plugin.h"

// One half of a sine cycle scaled to 255; the other half is the same with the opposite sign.
const uint8_t aucVibratoSineTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                         224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                         212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

namespace {

// Ids of the running effect word that are not the command's own number.
constexpr uint8_t kIdArpegio = 0x0B;
constexpr uint8_t kIdRetrigger = 0xE9;
constexpr uint8_t kIdNoteCut = 0xEC;
constexpr uint8_t kIdNoteDelay = 0xED;
// What a command becomes when the instrument remaps it to something that does not exist.
constexpr uint8_t kSinEfecto = 0xFF;
constexpr uint16_t kBitComandoVolumen = 0x8000;
constexpr int kVolumenMaximo = 128;
constexpr int kPosicionesOnda = 32;

// Pattern break rows are written as two decimal digits; anything that is not a decimal pair
// is taken as it stands.
uint16_t LineaDeBreak(uint8_t parametro) {
    const int alto = parametro >> 4;
    const int bajo = parametro & 0x0F;
    if (alto <= 7 && bajo <= 9) return static_cast<uint16_t>(alto * 10 + bajo);
    return parametro;
}

uint16_t Palabra(int id, int parametro) { return static_cast<uint16_t>((id << 8) | (parametro & 0xFF)); }

// A parameter of 0 means "as last time".
int ConMemoria(int& memoria, int parametro) {
    if (parametro != 0) memoria = parametro;
    return memoria;
}

// The volume slides (0x05, 0x06, 0x0A) share one memory, and only a parameter that says clearly
// up or down replaces it.
int ConMemoriaVolSlide(int& memoria, int parametro) {
    const bool alto = (parametro >> 4) != 0;
    const bool bajo = (parametro & 0x0F) != 0;
    if (alto != bajo) memoria = parametro;
    return memoria;
}

// Vibrato keeps each nibble: a nibble left at 0 takes the remembered one.
int ConMemoriaVibrato(int& memoria, int parametro) {
    const int alto = parametro & 0xF0;
    const int bajo = parametro & 0x0F;
    if (alto && bajo)
        memoria = parametro;
    else if (alto)
        memoria = alto | (memoria & 0x0F);
    else if (bajo)
        memoria = (memoria & 0xF0) | bajo;
    return memoria;
}

// Delta of one vibrato or tremolo step at the position; advances the position.
int PasoOnda(int memoria, uint8_t& posicion, uint8_t& mitad, int desplazamiento, int factor) {
    const int profundidad = memoria & 0x0F;
    const int velocidad = (memoria >> 4) & 0x0F;
    const int indice = std::min<int>(posicion, kPosicionesOnda - 1);
    int delta = ((profundidad * aucVibratoSineTable[indice]) >> desplazamiento) * factor;
    if (mitad) delta = -delta;
    int pos = indice + velocidad;
    if (pos >= kPosicionesOnda) {
        pos -= kPosicionesOnda;
        mitad ^= 1;
    }
    posicion = static_cast<uint8_t>(pos);
    return delta;
}

}  // namespace

void C_SndPlayer::AplicaVolumen(int ch) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (voz) AplicaVolumen(voz);
}

void C_SndPlayer::AplicaVolumen(C_CanalMixer* voz) {
    if (voz) mixer.VolCanal(voz, VolumenVoz(voz));
}

void C_SndPlayer::PonVolCelda(int ch, int v) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (!voz) return;
    voz->volcelda = std::clamp(v, 0, kVolumenMaximo);
    AplicaVolumen(voz);
}

void C_SndPlayer::PanConEnvolvente(int ch, uint8_t p) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (!voz) return;
    mixer.PanCanal(voz, p);
    TEstadoEnv& env = voz->envs[ENV_PAN];
    env.pos = 0.0f;
    env.base = p;
    if (voz->activo && env.on) {
        ActualizaEnvolvente(&env, voz);
        mixer.PanCanal(voz, PanEnvolvente(p, env.valor));
    }
}

void C_SndPlayer::NotaArpegio(int ch, int nota) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (!voz) return;
    // Every period setter rewrites the voice's note and finetune from the period it sets: a
    // negative finetune comes back as the note below with a positive one. The arpeggio's note
    // numbers belong to the finetune it started with, so that one goes back first; otherwise
    // each step after the first would land a semitone sharp.
    voz->finetune = canalesef[ch].finearpegio;
    mixer.PonNotaFreqCanal(ch, static_cast<uint8_t>(std::clamp(nota, 0, 255)));
}

bool C_SndPlayer::PlayLinea() {
    if (!cancion) return false;
    bool fin = false;
    C_Patron* patron = PatronONulo(numpatron);
    patronactual = patron;
    const uint32_t ahora = System::GetTickCount();
    flagloop = 0;
    flagsalto = 0;
    flagbreak = 0;
    linealoop = 0;
    posicionsalto = 0;

    const int numcanales = std::clamp(cancion->DameNumCanales(), 0, kNumVoces);
    for (int ch = 0; ch < numcanales; ch++) {
        TCanalEfectos& ef = canalesef[ch];

        // 1. What the previous row left running. A running word counts by its id: the word of
        // 0x06 carries the volume-slide memory, which may well be 0 while the vibrato runs.
        const int previo = ef.efecto >> 8;
        if (previo == kIdArpegio && (ef.efecto & 0xFF)) NotaArpegio(ch, ef.notaarpegio);
        const bool vibrato = previo == 0x04 || previo == 0x06;
        const bool tremolo = previo == 0x07;

        // 2. The cell; a line outside the pattern reads as an empty cell.
        C_PosTrack celda;
        if (const C_PosTrack* leida = patron->DamePosTrack(ch, linea)) celda = *leida;
        uint8_t nota = celda.nota;
        const uint8_t instrumento = celda.instrumento;
        uint8_t efecto = celda.efecto;
        const uint8_t parametro = celda.parametro;

        // 3. The instrument may play another command in place of the cell's. Only commands that
        // exist are looked up, and an entry naming none silences the command.
        C_Instrumento* ins = nullptr;
        if (instrumento != 0)
            ins = cancion->DameInstrumento(instrumento - 1);
        else
            ins = cancion->DameInstrumento(mixer.DameInstrCanal(ch));
        if (ins && efecto <= kEfectoMaximo) {
            const int nuevo = ins->pateffects[efecto];
            efecto = nuevo >= 0 && nuevo <= kEfectoMaximo ? static_cast<uint8_t>(nuevo) : kSinEfecto;
        }

        // 4. Before the note.
        bool reinicio = true;
        if (efecto == 0x03) {
            nota = kNotaVacia;
            reinicio = false;
        }
        if (efecto == 0x11 && ins) {
            const int bajo = parametro & 0x0F;
            if (bajo <= 1) ins->DameFiltro()->on = static_cast<uint8_t>(bajo);
        }
        if (vibrato && efecto != 0x04 && efecto != 0x06) mixer.PonPeriodoCanal(ch, ef.vibratobase);

        // 5. The note's volume. A volume-column command is not a volume: the note then starts
        // at the sample's own volume.
        uint8_t volnota = celda.volumen <= kVolumenMaximo ? static_cast<uint8_t>(celda.volumen)
                                                          : static_cast<uint8_t>(kVolumenVacio);
        if (efecto == 0x0C) volnota = parametro;

        // 6. The note.
        const bool retardada = efecto == 0x0E && (parametro >> 4) == 0x0D;
        if (mixer.DimeCanalMute(ch)) {
            mixer.StopMidiOutNote(static_cast<uint8_t>(ch), ahora);
            StopCanal(ch);
        } else if (!retardada) {
            PlayNotaLinea(ch, nota, instrumento, ahora, volnota, reinicio);
        }

        // 7. The volume column. A delayed note takes a plain volume when it starts (it was kept
        // with the note): set now, it would bring back the note still sounding until then.
        ef.efvolumen = 0;
        const uint16_t vol = celda.volumen;
        if (vol <= kVolumenMaximo) {
            if (!retardada) PonVolCelda(ch, vol);
        } else if (vol & kBitComandoVolumen) {
            const int comando = (vol >> 4) & 0x0F;
            const int valor = vol & 0x0F;
            C_CanalMixer* voz = mixer.DameCanal(ch);
            switch (comando) {
                case 0x6:
                case 0x7:
                    ef.efvolumen = Palabra(comando, valor);
                    break;
                case 0x8:
                    if (voz) PonVolCelda(ch, voz->volcelda - 2 * valor);
                    break;
                case 0x9:
                    if (voz) PonVolCelda(ch, voz->volcelda + 2 * valor);
                    break;
                case 0xC:
                    PanConEnvolvente(ch, static_cast<uint8_t>(valor * 16));
                    break;
                default:
                    break;
            }
        }

        // 8. The instrument's MIDI controllers may take the command.
        ef.efecto = 0;
        if (mixer.CanalAplicaControladorMidi(ch, efecto, parametro, ahora)) continue;
        if (efecto > kEfectoMaximo) continue;

        // 9. The row part of the command.
        C_CanalMixer* voz = mixer.DameCanal(ch);
        switch (efecto) {
            case 0x00:  // arpeggio
                if (parametro != 0 && voz && voz->activo) {
                    ef.efecto = Palabra(kIdArpegio, parametro);
                    ef.notaarpegio = static_cast<uint16_t>(std::clamp(voz->nota, 0, 255));
                    ef.finearpegio = voz->finetune;
                }
                break;
            case 0x01:  // portamento up
                ef.efecto = Palabra(0x01, ConMemoria(ef.memportaup, parametro));
                break;
            case 0x02:  // portamento down
                ef.efecto = Palabra(0x02, ConMemoria(ef.memportadown, parametro));
                break;
            case 0x03:  // tone portamento: the cell's note is where it goes
                if (celda.nota < kNotaVacia) ef.portaobjetivo = celda.nota;
                if (ef.portaobjetivo < 0) break;
                ef.efecto = Palabra(0x03, ConMemoria(ef.memportavel, parametro));
                break;
            case 0x04:  // vibrato
                ConMemoriaVibrato(ef.memvibrato, parametro);
                if (!vibrato) ef.vibratobase = mixer.DamePeriodoCanal(ch);
                ef.efecto = Palabra(0x04, ef.memvibrato);
                break;
            case 0x05:  // tone portamento and volume slide
                ef.efecto = Palabra(0x05, ConMemoriaVolSlide(ef.memvolslide, parametro));
                break;
            case 0x06:  // vibrato and volume slide
                ConMemoriaVolSlide(ef.memvolslide, parametro);
                if (!vibrato) ef.vibratobase = mixer.DamePeriodoCanal(ch);
                ef.efecto = Palabra(0x06, ef.memvolslide);
                break;
            case 0x07:  // tremolo
                ConMemoria(ef.memtremolo, parametro);
                // The cell volume, not the mixer's current one: a note that starts on this row is
                // still ramping in from 0 there, and the tremolo would hold it silent.
                if (!tremolo && voz) ef.tremolobase = static_cast<uint8_t>(std::clamp(voz->volcelda, 0, kVolumenMaximo));
                ef.efecto = Palabra(0x07, ef.memtremolo);
                break;
            case 0x08:  // panning
                PanConEnvolvente(ch, parametro);
                break;
            case 0x09:  // sample offset, in steps of 256 frames
                if (parametro != 0) ef.memoffset = parametro * 256;
                mixer.OffsetCanal(ch, static_cast<uint32_t>(ef.memoffset));
                break;
            case 0x0A:  // volume slide
                ef.efecto = Palabra(0x0A, ConMemoriaVolSlide(ef.memvolslide, parametro));
                break;
            case 0x0B:  // position jump: the lowest channel wins
                if (!flagsalto) {
                    flagsalto = 1;
                    posicionsalto = parametro;
                }
                break;
            case 0x0C:  // set volume
                PonVolCelda(ch, parametro);
                break;
            case 0x0D:  // pattern break: the lowest channel wins
                if (!flagbreak) {
                    flagbreak = 1;
                    lineabreak = LineaDeBreak(parametro);
                }
                break;
            case 0x0E: {
                const int x = parametro & 0x0F;
                switch (parametro >> 4) {
                    case 0x1:  // fine portamento up
                        mixer.DecrementaFreq(ch, static_cast<float>(4 * x));
                        break;
                    case 0x2:  // fine portamento down
                        mixer.AumentaFreq(ch, static_cast<float>(4 * x));
                        break;
                    case 0x6:  // pattern loop
                        if (x == 0) {
                            ef.looplinea = static_cast<uint8_t>(linea);
                        } else {
                            bool tomado;
                            if (ef.loopcontador == -1) {
                                ef.loopcontador = x;
                                tomado = true;
                            } else {
                                ef.loopcontador--;
                                tomado = ef.loopcontador > 0;
                                if (!tomado) ef.loopcontador = -1;
                            }
                            if (tomado) {
                                flagloop = 1;
                                linealoop = ef.looplinea;
                            }
                        }
                        break;
                    case 0x9:  // retrigger every x ticks
                    case 0xD:  // note delay until tick x
                        ef.efecto = Palabra((parametro >> 4) == 0x9 ? kIdRetrigger : kIdNoteDelay, x);
                        ef.notaretrasada = celda.nota;
                        ef.instrretrasado = celda.instrumento;
                        ef.volretrasado = volnota;
                        break;
                    case 0xA:  // fine volume slide up
                        if (voz) PonVolCelda(ch, voz->volcelda + 2 * x);
                        break;
                    case 0xB:  // fine volume slide down
                        if (voz) PonVolCelda(ch, voz->volcelda - 2 * x);
                        break;
                    case 0xC:  // note cut at tick x
                        ef.efecto = Palabra(kIdNoteCut, x);
                        break;
                    case 0xE:  // pattern delay
                        patterndelay = static_cast<uint8_t>(x);
                        break;
                    default:
                        break;
                }
                break;
            }
            case 0x0F:  // speed or BPM; speed 0 ends the song
                if (parametro < 0x20) {
                    cancion->PonTempo(parametro);
                    if (parametro == 0) fin = true;
                } else {
                    cancion->PonBPM(parametro);
                }
                CalculaBytesTick(cancion->DameBPM(), cancion->DameTempo());
                break;
            case 0x10: {  // effect slot on or off
                const int alto = parametro >> 4;
                const int bajo = parametro & 0x0F;
                int slot = -1;
                if (alto >= 1 && alto <= 8)
                    slot = alto - 1;
                else if (alto == 0xA)
                    slot = 8;
                else if (alto == 0xB)
                    slot = 9;
                if (slot >= 0 && bajo <= 1)
                    if (CEffect* e = mixer.GetEffect(slot)) e->SetOn(bajo == 1);
                break;
            }
            case 0x11:  // instrument filter: done before the note
                break;
            case 0x12:  // voice cut-off
                mixer.CutOffCanal(ch, static_cast<float>(parametro) / 255.0f * 10000.0f);
                break;
            case 0x13:  // voice resonance
                mixer.QCanal(ch, static_cast<float>(parametro) / 255.0f * 0.9999f);
                break;
            default:
                break;
        }
    }
    return fin;
}

void C_SndPlayer::ActualizaEfectos(char t) {
    ActualizaEfColEfectos(t);
    ActualizaEfColVolumen();
}

void C_SndPlayer::ActualizaEfColEfectos(char t) {
    if (!cancion) return;
    const int tickfila = static_cast<unsigned char>(t);
    const int numcanales = std::clamp(cancion->DameNumCanales(), 0, kNumVoces);
    uint32_t ahora = 0;
    bool conhora = false;
    for (int ch = 0; ch < numcanales; ch++) {
        TCanalEfectos& ef = canalesef[ch];
        if (ef.efecto == 0) continue;
        const int id = ef.efecto >> 8;
        const int p = ef.efecto & 0xFF;
        const int x = p & 0x0F;
        switch (id) {
            case kIdArpegio: {
                const int paso = tickfila % 3;
                const int sube = paso == 0 ? 0 : (paso == 1 ? (p & 0x0F) : (p >> 4));
                NotaArpegio(ch, ef.notaarpegio + sube);
                break;
            }
            case 0x01:
                mixer.DecrementaFreq(ch, static_cast<float>(4 * p));
                break;
            case 0x02:
                mixer.AumentaFreq(ch, static_cast<float>(4 * p));
                break;
            case 0x03:
                HacerPortaToNote(ch);
                break;
            case 0x04:
                HacerVibrato(ch);
                break;
            case 0x05:
                HacerPortaToNote(ch);
                HacerVolSlide(ch, p);
                break;
            case 0x06:
                HacerVibrato(ch);
                HacerVolSlide(ch, p);
                break;
            case 0x07:
                HacerTremolo(ch);
                break;
            case 0x0A:
                HacerVolSlide(ch, p);
                break;
            case kIdRetrigger:
            case kIdNoteDelay: {
                const bool retrigger = id == kIdRetrigger;
                if (retrigger ? (x == 0 || tickfila % x != 0) : tickfila < x) break;
                if (mixer.DimeCanalMute(ch)) break;
                if (!conhora) {
                    ahora = System::GetTickCount();
                    conhora = true;
                }
                PlayNotaLinea(ch, static_cast<uint8_t>(ef.notaretrasada), static_cast<uint8_t>(ef.instrretrasado), ahora,
                              static_cast<uint8_t>(ef.volretrasado), true);
                if (!retrigger) {
                    ef.efecto = 0;  // a delayed note plays once
                    // The row's volume, held back from tick 0, also reaches a note that goes on.
                    if (ef.volretrasado <= kVolumenMaximo) PonVolCelda(ch, ef.volretrasado);
                }
                break;
            }
            case kIdNoteCut:
                if (tickfila >= x) PonVolCelda(ch, 0);
                break;
            default:
                break;
        }
    }
}

void C_SndPlayer::ActualizaEfColVolumen() {
    if (!cancion) return;
    const int numcanales = std::clamp(cancion->DameNumCanales(), 0, kNumVoces);
    for (int ch = 0; ch < numcanales; ch++) {
        const uint16_t w = canalesef[ch].efvolumen;
        const int valor = w & 0x0F;
        C_CanalMixer* voz = mixer.DameCanal(ch);
        if (!voz) continue;
        switch (w >> 8) {
            case 0x6:
                PonVolCelda(ch, voz->volcelda - 2 * valor);
                break;
            case 0x7:
                PonVolCelda(ch, voz->volcelda + 2 * valor);
                break;
            default:
                break;
        }
    }
}

void C_SndPlayer::HacerVolSlide(int ch, int param) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (!voz) return;
    const int arriba = (param >> 4) & 0x0F;
    const int abajo = param & 0x0F;
    int v = voz->volcelda;
    if (arriba && !abajo)
        v += 2 * arriba;
    else if (!arriba && abajo)
        v -= 2 * abajo;
    PonVolCelda(ch, v);
}

void C_SndPlayer::HacerVibrato(int ch) {
    TCanalEfectos& ef = canalesef[ch];
    const int delta = PasoOnda(ef.memvibrato, ef.vibratopos, ef.vibratomitad, 7, 4);
    mixer.PonPeriodoCanal(ch, ef.vibratobase + static_cast<float>(delta));
}

void C_SndPlayer::HacerTremolo(int ch) {
    TCanalEfectos& ef = canalesef[ch];
    const int delta = PasoOnda(ef.memtremolo, ef.tremolopos, ef.tremolomitad, 6, 2);
    PonVolCelda(ch, ef.tremolobase + delta);
}

void C_SndPlayer::HacerPortaToNote(int ch) {
    TCanalEfectos& ef = canalesef[ch];
    if (ef.portaobjetivo < 0 || !mixer.DameCanal(ch)) return;
    const float objetivo = mixer.DamePeriodoCanalSiFueseNota(ch, static_cast<uint8_t>(ef.portaobjetivo));
    const float paso = static_cast<float>(4 * ef.memportavel);
    const float actual = mixer.DamePeriodoCanal(ch);
    float nuevo = actual;
    if (actual > objetivo)
        nuevo = std::max(actual - paso, objetivo);
    else if (actual < objetivo)
        nuevo = std::min(actual + paso, objetivo);
    if (nuevo != actual) mixer.PonPeriodoCanal(ch, nuevo);
}
