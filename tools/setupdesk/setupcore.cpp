/*
 * Translates the choices made in the configuration dialogs into changes of a CCfgTracker record,
 * and the record back into rows and check marks. A new mode or device edits the record and zeroes
 * the rate row; UpdateControls then brings mode and device into range, rebuilds the lists and
 * derives the sample rate from that row. No state is kept between calls: the caller owns the
 * record and the rate row and passes both in. The shortcut functions drain a keyboard device and
 * fold its events into one table row, and the folder functions tie buttons and edits to directory
 * slots.
 */
#include "tools/setupdesk/setupcore.h"

#include <cstring>

#include "platform/input.h"

namespace setup {

const char kTituloSetup[] = "V@xor Tracker Config beta 0.76w";
const char kTextoModoDesactivado[] = "This mode has been disabled in this beta version, sorry.\n";
const char kTituloModoDesactivado[] = "Vexor Tracker beta";
const char kTextoPista[] =
    "Press \"Assign new\" button. After it you have 2 seconds for press the keys shortcut.";

namespace {

const char* const kModos[kNumModos] = {
    "Direct Sound Primary", "Direct Sound Secondary", "Wave Out", "No Sound", "Disk Writter", "ASIO",
};

// The rates of the DirectSound modes are the first seven; the disk writer takes all eight.
constexpr int32_t kRates[] = {8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000};
constexpr int32_t kRateSinSonido = 44100;

// The disabled mode counts as silent because UpdateControls lets a 5 from a file through: it then
// gets the single "None" row instead of a list of rates.
bool ModoSinSonido(int32_t modo) { return modo == 3 || modo == kModoDesactivado; }

std::vector<std::string> Dispositivos(int32_t modo, CDispositivosSonido& dev) {
    if (modo == 0 || modo == 1) return dev.DirectSound();
    if (modo == kModoWaveOut) return dev.WaveOut();
    // One row even without devices to list, so that numDevice settles on 0 and the combo has
    // something selected.
    return {"None"};
}

struct DirEdit {
    int boton;
    int slot;  // the folder its edit shows; -1 for the skin, which has none
    bool elige;  // the synth and skin buttons choose nothing
    int edit;
};
// These ids belong to the directories dialog alone; the main dialog uses some of the same numbers
// for other controls, 1004 being its save button.
const DirEdit kDirectorios[] = {
    {1004, DIR_MODULE, true, 1027}, {1005, DIR_INSTRUMENT, true, 1035}, {1006, DIR_SAMPLE, true, 1028},
    {1007, DIR_SYNTH, false, 1029}, {1008, DIR_FX, true, 1030}, {1009, DIR_VISUAL, true, 1031},
    {1010, DIR_GAME, true, 1032}, {1011, -1, false, kEditSkin},
};

}  // namespace

const char* NombreModo(int fila) { return fila >= 0 && fila < kNumModos ? kModos[fila] : nullptr; }

// Wherever rates are offered, textos and rates grow together, so row i of the list means
// f.rates[i].
FilasRate FilasSampleRate(int32_t modo, uint32_t dispositivo, CDispositivosSonido& dev) {
    FilasRate f;
    auto anyade = [&f](int32_t r) {
        f.textos.push_back(std::to_string(r));
        f.rates.push_back(r);
    };
    if (ModoSinSonido(modo)) {
        f.textos.push_back("None");
        f.ninguno = true;
    } else if (modo == kModoWaveOut) {
        // Without capabilities there is nothing to offer: guessing rows would let the tracker
        // start at a rate the device refuses.
        uint32_t formatos = 0;
        // The rows close up when a format is missing: a mask of 0x880 offers 22050 and 44100,
        // which makes 44100 row 1 and not row 2.
        if (dev.FormatosWaveOut(dispositivo, &formatos)) {
            if (formatos & kFormato11025S16) anyade(11025);
            if (formatos & kFormato22050S16) anyade(22050);
            if (formatos & kFormato44100S16) anyade(44100);
        }
    } else if (modo == 4) {
        for (int32_t r : kRates) anyade(r);
    } else if (modo == 0 || modo == 1) {
        for (int i = 0; i < 7; i++) anyade(kRates[i]);
    }
    return f;
}

// Must run on the loaded record before the first UpdateControls, which overwrites the sample rate
// from the row. Outside Wave Out the row is the position in kRates: a saved 192000 gives 7, past
// the seven DirectSound rows, so nothing is selected and the rate is kept. A rate that is not
// listed gives row 0.
int RateRowInicial(const CCfgTracker& cfg, CDispositivosSonido& dev) {
    if (cfg.mode == kModoWaveOut) {
        const FilasRate f = FilasSampleRate(cfg.mode, cfg.numDevice, dev);
        for (size_t i = 0; i < f.rates.size(); i++) {
            if (f.rates[i] == cfg.sampleRate) return static_cast<int>(i);
        }
        return 0;
    }
    if (ModoSinSonido(cfg.mode)) return 0;
    for (size_t i = 0; i < sizeof kRates / sizeof kRates[0]; i++) {
        if (kRates[i] == cfg.sampleRate) return static_cast<int>(i);
    }
    return 0;
}

// The order matters: the device list depends on the corrected mode, and the rate rows depend on
// both the mode and the corrected device.
VistaSetup UpdateControls(CCfgTracker& cfg, int rateRow, CDispositivosSonido& dev) {
    VistaSetup v;
    // A mode from an edited file may be anything: negative values count as out of range too.
    if (cfg.mode < 0 || cfg.mode >= kNumModos) cfg.mode = 0;
    for (const char* m : kModos) v.modos.push_back(m);

    v.dispositivos = Dispositivos(cfg.mode, dev);
    // With an empty device list this test holds for any number, so the device becomes 0.
    if (cfg.numDevice >= v.dispositivos.size()) cfg.numDevice = 0;

    const FilasRate f = FilasSampleRate(cfg.mode, cfg.numDevice, dev);
    v.rates = f.textos;
    if (f.ninguno) {
        cfg.sampleRate = kRateSinSonido;
    } else if (rateRow >= 0 && static_cast<size_t>(rateRow) < f.rates.size()) {
        cfg.sampleRate = f.rates[static_cast<size_t>(rateRow)];
    }

    v.filaRate = rateRow;
    v.filaModo = cfg.mode;
    v.filaDispositivo = static_cast<int>(cfg.numDevice);
    v.forceBlit = (cfg.flags & CFG_FORCE_TO_BLIT) != 0;
    v.hardwareMouse = (cfg.flags & CFG_HARDWARE_MOUSE) != 0;
    v.fullScreen = (cfg.flags & CFG_FULLSCREEN) != 0;
    // The box says the opposite of the flag, here and in AplicaCheck; the two inversions have to
    // stay paired.
    v.loadGfxCuandoHaga = (cfg.flags & CFG_LOADGFX_AT_INIT) == 0;
    v.bits16 = cfg.fullscreenBits == 0;
    v.bits24 = cfg.fullscreenBits == 1;
    v.bits32 = cfg.fullscreenBits == 2;
    return v;
}

// A negative row, which is what a combo without a selection reports, falls to the last branch and
// gives mode 0.
bool OnSelchangeMode(CCfgTracker& cfg, int fila, int* rateRow) {
    bool caja = false;
    if (fila >= 0 && fila < kModoDesactivado) {
        cfg.mode = fila;
    } else if (fila == kModoDesactivado) {
        caja = true;
        cfg.mode = kModoWaveOut;
    } else {
        cfg.mode = 0;
    }
    *rateRow = 0;
    return caja;
}

void OnSelchangeDevice(CCfgTracker& cfg, int fila, int* rateRow) {
    cfg.numDevice = fila < 0 ? 0u : static_cast<uint32_t>(fila);
    *rateRow = 0;
}

// The depth cases ignore marcado: clicking the box that is already chosen would clear its mark,
// and the refresh asked for by returning true puts it back.
bool AplicaCheck(CCfgTracker& cfg, int id, bool marcado) {
    auto bit = [&cfg](uint32_t b, bool on) {
        if (on) cfg.flags |= b;
        else cfg.flags &= ~b;
    };
    switch (id) {
    case kIdForceBlit: bit(CFG_FORCE_TO_BLIT, marcado); return false;
    case kIdHardwareMouse: bit(CFG_HARDWARE_MOUSE, marcado); return false;
    case kIdFullScreen: bit(CFG_FULLSCREEN, marcado); return false;
    case kIdLoadGfx: bit(CFG_LOADGFX_AT_INIT, !marcado); return false;
    case kIdBits16: cfg.fullscreenBits = 0; return true;
    case kIdBits24: cfg.fullscreenBits = 1; return true;
    case kIdBits32: cfg.fullscreenBits = 2; return true;
    default: return false;
    }
}

// The results are indices into the shortcut table, not positions in the list on screen. The sign
// test comes before the cast, which would turn -1 into a huge category number.
std::vector<int> FilasDeCategoria(const TKeybShortcutDataList& tabla, int categoria) {
    std::vector<int> filas;
    for (int i = 0; i < kNumShortcuts; i++) {
        const TShortcutData* d = tabla.GetShortcut(i);
        if (d && categoria >= 0 && d->category == static_cast<uint32_t>(categoria)) filas.push_back(i);
    }
    return filas;
}

std::string TextoTeclas(const TShortcutData& d) {
    std::string t;
    if (d.ctrl) t += "Ctrl + ";
    if (d.alt) t += "Alt + ";
    if (d.shift) t += "Shift + ";
    // A stored key above 0x7FFFFFFF would turn negative as an int, so it is named as no key.
    t += GetKeyName(static_cast<int>(d.key > 0x7FFFFFFFu ? kKeyNoKey : d.key));
    return t;
}

// Releases are skipped, so a modifier let go before the main key still counts. Events that are all
// releases clear the three modifiers, keep the key and return true.
bool PliegaCaptura(TShortcutData& fila, const std::vector<CInputKey>& eventos) {
    if (eventos.empty()) return false;
    bool ctrl = false, shift = false, alt = false;
    int tecla = -1;
    for (const CInputKey& e : eventos) {
        if (!e.pressed) continue;
        switch (e.key) {
        case 56: ctrl = true; break;   // Left Control
        case 54: shift = true; break;  // Left Shift
        case 67: alt = true; break;    // Alt
        default:
            if (e.key >= 0 && e.key < kNumKeyCodes) tecla = e.key;
            break;
        }
    }
    fila.ctrl = ctrl;
    fila.shift = shift;
    fila.alt = alt;
    if (tecla >= 0) fila.key = static_cast<uint32_t>(tecla);
    return true;
}

// With twenty events a read, the limit of 64 reads allows 1280 events before the loop gives up.
int LeeTeclado(CInput& dispositivo, std::vector<CInputKey>* eventos) {
    int leidos = 0;
    for (int lectura = 0; lectura < kLecturasTeclado; lectura++) {
        if (dispositivo.GetKeyboard() != 0) break;
        const int n = dispositivo.numteclas;
        if (n <= 0) break;
        for (int i = 0; i < n; i++) {
            CInputKey k;
            dispositivo.GetKeyDown(i, &k);
            if (eventos) eventos->push_back(k);
        }
        leidos += n;
    }
    dispositivo.BufferTecladoOjeado();
    return leidos;
}

int SlotDeBotonDirectorio(int idBoton) {
    for (const DirEdit& d : kDirectorios) {
        if (d.boton == idBoton) return d.elige ? d.slot : -1;
    }
    return -1;
}

int EditDeSlot(int slot) {
    for (const DirEdit& d : kDirectorios) {
        // The sign test keeps a slot of -1 from matching the skin entry, which carries -1 itself.
        if (d.slot == slot && slot >= 0) return d.edit;
    }
    return -1;
}

bool PonDirectorio(CCfgTracker& cfg, int slot, const char* path) {
    if (slot < 0 || slot >= kNumDirectorios || !path) return false;
    char* destino = cfg.directories[slot];
    size_t n = 0;
    while (n < kLongTextoCfg - 1 && path[n] != '\0') n++;
    std::memcpy(destino, path, n);
    destino[n] = '\0';
    return true;
}

void CargaInicial(CCfgTracker& cfg, const std::string& carpeta) {
    cfg.LoadConfigFile((carpeta + kNombreCfgWindows).c_str());
    cfg.LoadKeybFile((carpeta + kNombreKeybWindows).c_str());
}

// Save reports success as 0. The message is optional, and success clears it so that no earlier
// error text lingers.
bool Guarda(CCfgTracker& cfg, const std::string& carpeta, std::string* mensaje) {
    const std::string pathCfg = carpeta + kNombreCfgWindows;
    const std::string pathKeyb = carpeta + kNombreKeybWindows;
    if (cfg.Save(pathCfg.c_str(), pathKeyb.c_str()) == 0) {
        if (mensaje) mensaje->clear();
        return true;
    }
    if (mensaje) *mensaje = std::string("The configuration was not saved: ") + cfg.DameError() + ".";
    return false;
}

}  // namespace setup
