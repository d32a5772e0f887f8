// Pattern commands: the row part that PlayLinea runs for every channel when a row is read, and the
// tick part that runs on the other ticks of the row.
#include <algorithm>
#include <cstdlib>

#include "engine/sndplayer.h"
#include "platform/system.h"

namespace {

constexpr uint8_t kIdArpegio = 0x0B;
constexpr uint16_t kBitComandoVolumen = 0x8000;
constexpr int kVolumenMaximo = 128;

// Pattern break rows are written as two decimal digits; anything that is not a decimal pair
// is taken as it stands.
uint16_t LineaDeBreak(uint8_t parametro) {
    const int alto = parametro >> 4;
    const int bajo = parametro & 0x0F;
    if (alto <= 7 && bajo <= 9) return static_cast<uint16_t>(alto * 10 + bajo);
    return parametro;
}

}  // namespace

void C_SndPlayer::AplicaVolumen(int ch) {
    C_CanalMixer* voz = mixer.DameCanal(ch);
    if (voz) AplicaVolumen(voz);
}

void C_SndPlayer::AplicaVolumen(C_CanalMixer* voz) {
    if (!voz) return;
    const int64_t v = (static_cast<int64_t>(voz->volenv) * voz->fadeoutvol * voz->volcelda) >> 22;
    // A fade-out that has run below zero must give silence, not a wrapped loud byte.
    mixer.VolCanal(voz, static_cast<uint8_t>(std::clamp<int64_t>(v, 0, kVolumenMaximo)));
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
        const int amplitud = 128 - std::abs(p - 128);
        mixer.PanCanal(voz, static_cast<uint8_t>(p + (((env.valor - 32) * amplitud) >> 5)));
    }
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

        // 1. What the previous row left running (a running word without parameter counts as none).
        const int previo = (ef.efecto & 0xFF) ? ef.efecto >> 8 : -1;
        if (previo == kIdArpegio) mixer.PonNotaFreqCanal(ch, static_cast<uint8_t>(ef.notaarpegio));
        const bool vibrato = previo == 0x04 || previo == 0x06;
        // Read by the tremolo's row part, filled in with the other effect commands.
        [[maybe_unused]] const bool tremolo = previo == 0x07;

        // 2. The cell; a line outside the pattern reads as an empty cell.
        C_PosTrack celda;
        if (const C_PosTrack* leida = patron->DamePosTrack(ch, linea)) celda = *leida;
        uint8_t nota = celda.nota;
        const uint8_t instrumento = celda.instrumento;
        uint8_t efecto = celda.efecto;
        const uint8_t parametro = celda.parametro;

        // 3. The instrument may play another command in place of the cell's.
        C_Instrumento* ins = nullptr;
        if (instrumento != 0)
            ins = cancion->DameInstrumento(instrumento - 1);
        else
            ins = cancion->DameInstrumento(mixer.DameInstrCanal(ch));
        if (ins && efecto < kNumPatEfectos) efecto = static_cast<uint8_t>(ins->DamePatEffect(efecto));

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
        if (mixer.DimeCanalMute(ch)) {
            mixer.StopMidiOutNote(static_cast<uint8_t>(ch), ahora);
            StopCanal(ch);
        } else if (!(efecto == 0x0E && (parametro >> 4) == 0x0D)) {
            PlayNotaLinea(ch, nota, instrumento, ahora, volnota, reinicio);
        }

        // 7. The volume column.
        ef.efvolumen = 0;
        const uint16_t vol = celda.volumen;
        if (vol <= kVolumenMaximo) {
            if (C_CanalMixer* voz = mixer.DameCanal(ch)) {
                voz->volcelda = vol;
                AplicaVolumen(voz);
            }
        } else if (vol & kBitComandoVolumen) {
            const int comando = (vol >> 4) & 0x0F;
            const int valor = vol & 0x0F;
            C_CanalMixer* voz = mixer.DameCanal(ch);
            switch (comando) {
                case 0x6:
                case 0x7:
                    ef.efvolumen = static_cast<uint16_t>(comando * 256 + valor);
                    break;
                case 0x8:
                    if (voz) {
                        voz->volcelda = std::max(voz->volcelda - 2 * valor, 0);
                        AplicaVolumen(voz);
                    }
                    break;
                case 0x9:
                    if (voz) {
                        voz->volcelda = std::min(voz->volcelda + 2 * valor, kVolumenMaximo);
                        AplicaVolumen(voz);
                    }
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
        switch (efecto) {
            case 0x0B:  // position jump: the lowest channel wins
                if (!flagsalto) {
                    flagsalto = 1;
                    posicionsalto = parametro;
                }
                break;
            case 0x0C:  // set volume
                if (C_CanalMixer* voz = mixer.DameCanal(ch)) {
                    voz->volcelda = std::min<int>(parametro, kVolumenMaximo);
                    AplicaVolumen(voz);
                }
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
                    case 0xE:  // pattern delay
                        patterndelay = static_cast<uint8_t>(x);
                        break;
                    default:
                        // filled in with the other effect commands (fine slides, retrigger,
                        // note cut, note delay)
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
            default:
                // filled in with the other effect commands
                break;
        }
    }
    return fin;
}

void C_SndPlayer::ActualizaEfectos(char t) {
    ActualizaEfColEfectos(t);
    ActualizaEfColVolumen();
}

void C_SndPlayer::ActualizaEfColEfectos(char) {
    // filled in with the other effect commands
}

void C_SndPlayer::ActualizaEfColVolumen() {
    // filled in with the other effect commands
}

void C_SndPlayer::HacerVolSlide(int, int) {
    // filled in with the other effect commands
}

void C_SndPlayer::HacerVibrato(int) {
    // filled in with the other effect commands
}

void C_SndPlayer::HacerTremolo(int) {
    // filled in with the other effect commands
}

void C_SndPlayer::HacerPortaToNote(int) {
    // filled in with the other effect commands
}
