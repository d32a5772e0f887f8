#include "shell/cfgtracker.h"

#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/bytes.h"

CCfgTracker* g_pCfgTracker = nullptr;

const char* const g_aszChunkIDsNames[kNumChunkIDs] = {
    "FLAGS", "NUM_DEVICE", "MODE", "AMPLIFICATION", "LATENCY", "MIDIOUT_DELAY", "INTERPOLATION",
    "PATTERN_CHANNELS", "PATTERN_NUM_MODE", "TICKS_PER_SEC_KEYB", "TICKS_PER_SEC_MOUSE",
    "TICKS_DELAY_KEYB", "TICKS_DELAY_MOUSE", "SAMPLERATE", "FULLSCREEN_BITS", "SKIN",
};
const char* const g_aszDirectoryNames[kNumDirectorios] = {
    "DIRECTORY_MODULE", "DIRECTORY_INSTRUMENT", "DIRECTORY_SAMPLE", "DIRECTORY_SYNTH",
    "DIRECTORY_FX", "DIRECTORY_VISUAL", "DIRECTORY_GAME",
};
const char* const g_aszFlagsNames[kNumCfgFlags] = {
    "FORCE_TO_BLIT", "HARDWARE_MOUSE", "FULLSCREEN", "LOADGFX_AT_INIT", "MULTICHANNEL_RECORD",
    "MULTICHANNEL_EDIT", "RECORD_VELOCITY", "RECORD_NOTEOFFS", "RECORD_TRANSPOSE", "AUTO_TUNE_SAMPLE",
};
const char* const g_aszInterpolationNames[3] = {"NONE", "LINEAR", "CUBIC"};
const char* const g_aszPatternChannelsNames[6] = {"4", "8", "16", "24", "32", "AUTO"};
const char* const g_aszPatternNumModeNames[2] = {"DEC", "HEX"};
const char* const g_aszFullScreenBitsNames[3] = {"16", "24", "32"};

namespace {

enum ChunkID {
    ID_FLAGS = 0, ID_NUM_DEVICE, ID_MODE, ID_AMPLIFICATION, ID_LATENCY, ID_MIDIOUT_DELAY,
    ID_INTERPOLATION, ID_PATTERN_CHANNELS, ID_PATTERN_NUM_MODE, ID_TICKS_PER_SEC_KEYB,
    ID_TICKS_PER_SEC_MOUSE, ID_TICKS_DELAY_KEYB, ID_TICKS_DELAY_MOUSE, ID_SAMPLERATE,
    ID_FULLSCREEN_BITS, ID_SKIN,
};

// The explanatory text at the top of every configuration file. None of its lines starts with a
// word beginning with "#", so the reader passes over all of it.
const char kCabecera[] =
    "[ Vexor Tracker Config File ]\n"
    "\n"
    "A line starting with # is a configuration option: #FLAG_NAME sets that flag and #KEYWORD "
    "value gives an option its value; any other line, such as this one, is just a comment. "
    "Flags and options:\n"
    "\tFORCE_TO_BLIT: Uses a blit from the backbuffer to the frontbuffer. Else a flip operation is used when posible (fullscreen)\n"
    "\tHARDWARE_MOUSE: Hardware mouse is used. Else a software emulation.\n"
    "\tFULLSCREEN: Sets videomode in fullscreen.\n"
    "\tLOADGFX_AT_INIT: Load all the graphics at init. Else the graphic resources are loaded when needed.\n"
    "\tMULTICHANNEL_RECORD: Multichannel record\n"
    "\tMULTICHANNEL_EDIT: Multichannel edit\n"
    "\tRECORD_VELOCITY: Record MIDI IN velocity\n"
    "\tRECORD_NOTEOFFS: Record Noteoffs\n"
    "\tRECORD_TRANSPOSE: Record transpose\n"
    "\tAUTO_TUNE_SAMPLE: Auto tune samples in C-4 notes when a sample is loaded in a empty sample slot\n"
    "\tNUM_DEVICE: Number of Sound Device\n"
    "\tMODE: Sound Output mode (DirectSound,WaveOut,ASIO,etc). This is platform dependent. Under Linux actually is ignored\n"
    "\tAMPLIFICATION: Hardware output Amplification (floating point value)\n"
    "\tLATENCY: Latency in ms\n"
    "\tMIDIOUT_DELAY: Midi out delay in ms (16 values)\n"
    "\tINTERPOLATION: Type of interpolation. Values are: NONE, LINEAR or CUBIC\n"
    "\tPATTERN_CHANNELS: Number of visible channels per pattern. Values are: 4, 8, 16, 24, 32 or AUTO\n"
    "\tPATTERN_NUM_MODE: HEX or DEC\n"
    "\tTICKS_PER_SEC_KEYB: Keyboard repeat ticks per second\n"
    "\tTICKS_PER_SEC_MOUSE: Mouse repeat ticks per second \n"
    "\tTICKS_DELAY_KEYB: Keyboard ticks of delay to repeat\n"
    "\tTICKS_DELAY_MOUSE: Mouse ticks of delay to repeat\n"
    "\tSAMPLERATE: SampleRate\n"
    "\tDIRECTORY_MODULE: Default directory for the Module Files\n"
    "\tDIRECTORY_INSTRUMENT: Default directory for the Instrument Files\n"
    "\tDIRECTORY_SAMPLE: Default directory for the Sample Files\n"
    "\tDIRECTORY_SYNTH: Default directory for the Synth Files\n"
    "\tDIRECTORY_FX: Default directory for the FX Files\n"
    "\tDIRECTORY_VISUAL: Default directory for the Visual Files\n"
    "\tDIRECTORY_GAME: Default directory for the Game Files\n"
    "\tFULLSCREEN_BITS: Bits per pixel in fullscreen mode\n"
    "\tSKIN: Skin filename (the skin file must be in the \\Skins directory)\n"
    "\n"
    "\n"
    "[ Config Options ]\n"
    "\n";
static_assert(sizeof kCabecera - 1 == 2121, "the header has a fixed length");

// Longest line the reader takes. It is well above the longest line the writer produces (a
// directory keyword, a quoted 1023-character text and a blank), so every saved record reads
// back; a longer line cannot be one of ours and is skipped whole rather than cut, since a cut
// text would silently become a different path.
constexpr size_t kLineaMaxima = 4096;

// Keyboard files are a few kilobytes; anything this large is not one.
constexpr size_t kTamMaximoKeyb = size_t(16) << 20;
constexpr size_t kTamCabeceraKeyb = 8;
constexpr size_t kTamRegistroKeyb = 13;

struct Palabra {
    size_t inicio;
    size_t fin;
};

// Words separated by blanks (0x20 only: a tab belongs to its word).
std::vector<Palabra> Palabras(const std::string& linea) {
    std::vector<Palabra> p;
    size_t i = 0;
    while (i < linea.size()) {
        while (i < linea.size() && linea[i] == ' ') i++;
        if (i >= linea.size()) break;
        const size_t ini = i;
        while (i < linea.size() && linea[i] != ' ') i++;
        p.push_back({ini, i});
    }
    return p;
}

// The option's value: the word after the keyword or, when that word begins with a double quote,
// the text after the quote up to the next quote of the line (or the end of the line). False
// when there is no such word.
bool Valor(const std::string& linea, const std::vector<Palabra>& p, size_t n, std::string& v) {
    if (p.size() <= n) return false;
    const size_t ini = p[n].inicio;
    if (linea[ini] == '"') {
        const size_t cierre = linea.find('"', ini + 1);
        v = linea.substr(ini + 1, cierre == std::string::npos ? std::string::npos : cierre - ini - 1);
    } else {
        v = linea.substr(ini, p[n].fin - ini);
    }
    return true;
}

std::string Trozo(const std::string& linea, const Palabra& p) {
    return linea.substr(p.inicio, p.fin - p.inicio);
}

// Digits of an integer in base 8, 10 or 16 after the position; false when there is none or the
// magnitude passes the limit.
bool Magnitud(const char*& s, int base, uint64_t limite, uint64_t& v) {
    v = 0;
    bool digitos = false;
    for (;; s++) {
        int d;
        const char c = *s;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (d >= base) break;
        v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
        if (v > limite) return false;
        digitos = true;
    }
    return digitos;
}

// An unsigned 32-bit value as the C library's unsigned conversion reads it: automatic base
// ("0x" hexadecimal, a leading "0" octal), optional sign, a negative number wrapping around.
// A word without digits, or one that does not fit 32 bits, is refused.
bool LeeSinSigno(const std::string& w, uint32_t& out) {
    const char* s = w.c_str();
    while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) s++;
    bool negativo = false;
    if (*s == '+' || *s == '-') negativo = *s++ == '-';
    int base = 10;
    if (s[0] == '0') {
        base = 8;
        if ((s[1] == 'x' || s[1] == 'X') && std::isxdigit(static_cast<unsigned char>(s[2]))) {
            base = 16;
            s += 2;
        }
    }
    uint64_t v;
    if (!Magnitud(s, base, 0xFFFFFFFFull, v)) return false;
    out = negativo ? static_cast<uint32_t>(0u - static_cast<uint32_t>(v)) : static_cast<uint32_t>(v);
    return true;
}

// A signed 32-bit decimal value; a word without digits or out of range is refused.
bool LeeDecimal(const std::string& w, int32_t& out) {
    const char* s = w.c_str();
    while (*s != '\0' && std::isspace(static_cast<unsigned char>(*s))) s++;
    bool negativo = false;
    if (*s == '+' || *s == '-') negativo = *s++ == '-';
    uint64_t v;
    if (!Magnitud(s, 10, negativo ? 0x80000000ull : 0x7FFFFFFFull, v)) return false;
    out = negativo ? static_cast<int32_t>(-static_cast<int64_t>(v)) : static_cast<int32_t>(v);
    return true;
}

// A finite float; "nan", "inf" and values past the float range are refused since the output
// stage cannot clamp them.
bool LeeReal(const std::string& w, float& out) {
    const char* s = w.c_str();
    char* fin = nullptr;
    const double d = std::strtod(s, &fin);
    if (fin == s) return false;
    const float f = static_cast<float>(d);
    if (!std::isfinite(d) || !std::isfinite(f)) return false;
    out = f;
    return true;
}

// Index of the text in a table of names; -1 when it is none of them.
int Busca(const char* const* nombres, int n, const std::string& texto) {
    for (int i = 0; i < n; i++) {
        if (texto == nombres[i]) return i;
    }
    return -1;
}

// Copies a text into one of the record's text fields; a text that does not fit, or that the
// writer could not put back between quotes, is refused.
bool CopiaTexto(char (&destino)[kLongTextoCfg], const std::string& texto) {
    if (texto.size() >= kLongTextoCfg || texto.find('\0') != std::string::npos) return false;
    if (!CCfgTracker::TextoGuardable(texto.c_str())) return false;
    std::memcpy(destino, texto.c_str(), texto.size() + 1);
    return true;
}

size_t LongTexto(const char (&texto)[kLongTextoCfg]) {
    size_t n = 0;
    while (n < kLongTextoCfg - 1 && texto[n] != '\0') n++;
    return n;
}

// One option line into the record.
void AplicaLinea(CCfgTracker& c, const std::string& linea) {
    const std::vector<Palabra> p = Palabras(linea);
    if (p.empty() || linea[p[0].inicio] != '#') return;
    const std::string clave = linea.substr(p[0].inicio + 1, p[0].fin - p[0].inicio - 1);
    std::string v;
    const bool hay = p.size() > 1;
    const std::string siguiente = hay ? Trozo(linea, p[1]) : std::string();

    auto sinSigno = [&](uint32_t& campo) {
        uint32_t x;
        if (hay && LeeSinSigno(siguiente, x)) campo = x;
    };
    auto decimal = [&](int32_t& campo) {
        int32_t x;
        if (hay && LeeDecimal(siguiente, x)) campo = x;
    };
    auto indice = [&](uint32_t& campo, const char* const* nombres, int n) {
        if (!Valor(linea, p, 1, v)) return;
        const int i = Busca(nombres, n, v);
        if (i >= 0) campo = static_cast<uint32_t>(i);
    };

    switch (Busca(g_aszChunkIDsNames, kNumChunkIDs, clave)) {
    case ID_FLAGS:
        return;  // flags are their own lines
    case ID_NUM_DEVICE: sinSigno(c.numDevice); return;
    case ID_LATENCY: sinSigno(c.latency); return;
    case ID_TICKS_PER_SEC_KEYB: sinSigno(c.ticksPerSecKeyb); return;
    case ID_TICKS_PER_SEC_MOUSE: sinSigno(c.ticksPerSecMouse); return;
    case ID_TICKS_DELAY_KEYB: sinSigno(c.ticksDelayKeyb); return;
    case ID_TICKS_DELAY_MOUSE: sinSigno(c.ticksDelayMouse); return;
    case ID_MODE: decimal(c.mode); return;
    case ID_SAMPLERATE: {
        int32_t x = 0;
        if (hay && LeeDecimal(siguiente, x) && x >= kSampleRateMinimo && x <= kSampleRateMaximo) c.sampleRate = x;
        return;
    }
    case ID_AMPLIFICATION: {
        float x;
        if (hay && LeeReal(siguiente, x)) c.amplification = x;
        return;
    }
    case ID_MIDIOUT_DELAY:
        for (size_t i = 0; i < kNumMidiOutDelays && i + 1 < p.size(); i++) {
            int32_t x;
            if (LeeDecimal(Trozo(linea, p[i + 1]), x)) c.midiOutDelay[i] = x;
        }
        return;
    case ID_INTERPOLATION: indice(c.interpolation, g_aszInterpolationNames, 3); return;
    case ID_PATTERN_CHANNELS: indice(c.patternChannels, g_aszPatternChannelsNames, 6); return;
    case ID_PATTERN_NUM_MODE: indice(c.patternNumMode, g_aszPatternNumModeNames, 2); return;
    case ID_FULLSCREEN_BITS: indice(c.fullscreenBits, g_aszFullScreenBitsNames, 3); return;
    case ID_SKIN:
        if (!Valor(linea, p, 1, v)) v.clear();
        CopiaTexto(c.skin, v);
        return;
    default:
        break;
    }

    const int dir = Busca(g_aszDirectoryNames, kNumDirectorios, clave);
    if (dir >= 0) {
        if (!Valor(linea, p, 1, v)) v.clear();
        CopiaTexto(c.directories[dir], v);
        return;
    }
    const int flag = Busca(g_aszFlagsNames, kNumCfgFlags, clave);
    if (flag >= 0) c.flags |= 1u << flag;
}

void Linea(std::string& t, const char* formato, ...) __attribute__((format(printf, 2, 3)));
void Linea(std::string& t, const char* formato, ...) {
    char buf[128];
    va_list args;
    va_start(args, formato);
    const int n = std::vsnprintf(buf, sizeof buf, formato, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buf) {
        t.append(buf, static_cast<size_t>(n));
        return;
    }
    std::vector<char> grande(static_cast<size_t>(n) + 1);
    va_start(args, formato);
    std::vsnprintf(grande.data(), grande.size(), formato, args);
    va_end(args);
    t.append(grande.data(), static_cast<size_t>(n));
}

// The name of a stored index; an index outside the table is written as the value every user
// of the field takes it for, which is also its default.
const char* NombreIndice(const char* const* nombres, uint32_t n, uint32_t i, uint32_t porDefecto) {
    return nombres[i < n ? i : porDefecto];
}

}  // namespace

int CCfgTracker::Init() {
    flags = CFG_HARDWARE_MOUSE | CFG_FULLSCREEN | CFG_AUTO_TUNE_SAMPLE;
    numDevice = 0;
    mode = 2;
    amplification = 0.8f;
    latency = 100;
    for (int32_t& d : midiOutDelay) d = 0;
    interpolation = 1;
    patternChannels = 5;
    patternNumMode = 0;
    ticksPerSecMouse = 25;
    ticksPerSecKeyb = 25;
    ticksDelayMouse = 7;
    ticksDelayKeyb = 7;
    sampleRate = 44100;
    for (auto& d : directories) d[0] = '\0';
    skin[0] = '\0';
    fullscreenBits = 0;
    return 0;
}

int CCfgTracker::Load(const char* pathCfg, const char* pathKeyb) {
    if (LoadConfigFile(pathCfg) != 0) return 1;
    return LoadKeybFile(pathKeyb) != 0 ? 1 : 0;
}

int CCfgTracker::Save(const char* pathCfg, const char* pathKeyb) {
    if (SaveConfigFile(pathCfg) != 0) return 1;
    return SaveKeybFile(pathKeyb) != 0 ? 1 : 0;
}

int CCfgTracker::LoadConfigFile(const char* path) {
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        error = "can't open the configuration file";
        return 1;
    }
    // Read into a copy, so that a file that fails half-way leaves the record as it was.
    CCfgTracker nuevo(*this);
    nuevo.flags = 0;  // only the flags the file names end up set
    std::string linea;
    bool larga = false;
    for (;;) {
        const int c = std::getc(f);
        if (c == EOF || c == '\n' || c == '\0') {
            if (!larga) AplicaLinea(nuevo, linea);
            linea.clear();
            larga = false;
            if (c == EOF) break;
            continue;
        }
        if (linea.size() < kLineaMaxima) linea.push_back(static_cast<char>(c));
        else larga = true;
    }
    const bool fallo = std::ferror(f) != 0;
    std::fclose(f);
    if (fallo) {
        error = "can't read the configuration file";
        return 1;
    }
    nuevo.error.clear();
    *this = nuevo;
    return 0;
}

std::string CCfgTracker::TextoConfig() const {
    std::string t(kCabecera, sizeof kCabecera - 1);
    for (int b = 0; b < kNumCfgFlags; b++) {
        if (flags & (1u << b)) Linea(t, "#%s \n", g_aszFlagsNames[b]);
    }
    // Unsigned fields go through "%i" as they always have; the reader wraps them back.
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_NUM_DEVICE], static_cast<int>(numDevice));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_MODE], static_cast<int>(mode));
    Linea(t, "#%s %f\n", g_aszChunkIDsNames[ID_AMPLIFICATION], static_cast<double>(amplification));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_LATENCY], static_cast<int>(latency));
    Linea(t, "#%s ", g_aszChunkIDsNames[ID_MIDIOUT_DELAY]);
    for (int32_t d : midiOutDelay) Linea(t, "%i ", static_cast<int>(d));
    t += "\n";
    Linea(t, "#%s \"%s\" \n", g_aszChunkIDsNames[ID_INTERPOLATION],
          NombreIndice(g_aszInterpolationNames, 3, interpolation, 1));
    Linea(t, "#%s \"%s\" \n", g_aszChunkIDsNames[ID_PATTERN_CHANNELS],
          NombreIndice(g_aszPatternChannelsNames, 6, patternChannels, 5));
    Linea(t, "#%s \"%s\" \n", g_aszChunkIDsNames[ID_PATTERN_NUM_MODE],
          NombreIndice(g_aszPatternNumModeNames, 2, patternNumMode, 0));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_TICKS_PER_SEC_KEYB], static_cast<int>(ticksPerSecKeyb));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_TICKS_PER_SEC_MOUSE], static_cast<int>(ticksPerSecMouse));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_TICKS_DELAY_KEYB], static_cast<int>(ticksDelayKeyb));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_TICKS_DELAY_MOUSE], static_cast<int>(ticksDelayMouse));
    Linea(t, "#%s %i \n", g_aszChunkIDsNames[ID_SAMPLERATE], static_cast<int>(sampleRate));
    for (int d = 0; d < kNumDirectorios; d++) {
        t += "#";
        t += g_aszDirectoryNames[d];
        t += " \"";
        t.append(directories[d], LongTexto(directories[d]));
        t += "\" \n";
    }
    Linea(t, "#%s \"%s\" \n", g_aszChunkIDsNames[ID_FULLSCREEN_BITS],
          NombreIndice(g_aszFullScreenBitsNames, 3, fullscreenBits, 0));
    t += "#";
    t += g_aszChunkIDsNames[ID_SKIN];
    t += " \"";
    t.append(skin, LongTexto(skin));
    t += "\" \n";
    return t;
}

bool CCfgTracker::TextoGuardable(const char* texto) {
    // The file has no escapes: a quote would end the value early and a line break would start
    // a line of its own, which could set any option.
    return texto && std::strpbrk(texto, "\"\r\n") == nullptr;
}

int CCfgTracker::SaveConfigFile(const char* path) {
    for (int d = 0; d < kNumDirectorios; d++) {
        if (!TextoGuardable(directories[d])) {
            error = std::string("can't save the folder of ") + g_aszDirectoryNames[d] +
                    ": it holds a double quote or a line break";
            return 1;
        }
    }
    if (!TextoGuardable(skin)) {
        error = "can't save the skin name: it holds a double quote or a line break";
        return 1;
    }
    const std::string t = TextoConfig();
    if (!path || !GuardaFicheroSeguro(path, reinterpret_cast<const uint8_t*>(t.data()), t.size())) {
        error = std::string("can't write the configuration file");
        if (path && *DameErrorGuardado()) error += std::string(": ") + DameErrorGuardado();
        return 1;
    }
    error.clear();
    return 0;
}

int CCfgTracker::LoadKeybFile(const char* path) {
    std::vector<uint8_t> datos;
    if (!path || !LeeFicheroEntero(path, datos, kTamMaximoKeyb)) {
        error = "can't open the keyboard file";
        return 1;
    }
    CLectorBytes r(datos);
    r.U32();  // version, written as 1 and never checked
    const uint32_t cuantos = r.U32();
    if (r.Fallo()) {
        error = "the keyboard file is too short";
        return 1;
    }
    if (static_cast<uint64_t>(cuantos) * kTamRegistroKeyb > r.Quedan()) {
        error = "the keyboard file holds fewer records than it announces";
        return 1;
    }
    TKeybShortcutDataList tabla(shortcuts);
    for (uint32_t n = 0; n < cuantos; n++) {
        const uint32_t fila = r.U32();
        const uint32_t tecla = r.U32();
        const uint8_t ctrl = r.U8();
        const uint8_t shift = r.U8();
        const uint8_t alt = r.U8();
        const uint8_t repeat = r.U8();
        const uint8_t repeatRec = r.U8();
        TShortcutData* d = fila < kNumShortcuts ? tabla.GetShortcut(static_cast<int>(fila)) : nullptr;
        // A record with a key that is no key code or a flag that is neither 0 nor 1 was not
        // written by us: its row keeps what it had.
        if (!d || tecla > 99 || ctrl > 1 || shift > 1 || alt > 1 || repeat > 1 || repeatRec > 1) continue;
        d->key = tecla;
        d->ctrl = ctrl;
        d->shift = shift;
        d->alt = alt;
        d->repeat = repeat;
        d->repeatRec = repeatRec;
    }
    shortcuts = tabla;
    error.clear();
    return 0;
}

int CCfgTracker::SaveKeybFile(const char* path) {
    CEscritorBytes w;
    w.U32(1);
    w.U32(kNumShortcuts);
    for (int i = 0; i < kNumShortcuts; i++) {
        const TShortcutData* d = shortcuts.GetShortcut(i);
        w.U32(static_cast<uint32_t>(i));
        w.U32(d->key);
        w.U8(d->ctrl ? 1 : 0);
        w.U8(d->shift ? 1 : 0);
        w.U8(d->alt ? 1 : 0);
        w.U8(d->repeat ? 1 : 0);
        w.U8(d->repeatRec ? 1 : 0);
    }
    if (!path || !GuardaFicheroSeguro(path, w.Datos())) {
        error = "can't write the keyboard file";
        if (path && *DameErrorGuardado()) error += std::string(": ") + DameErrorGuardado();
        return 1;
    }
    error.clear();
    return 0;
}

bool CCfgTracker::IsShortcutRepeat(int fila) const {
    const TShortcutData* d = shortcuts.GetShortcut(fila);
    return d && d->repeat != 0;
}

bool CCfgTracker::IsShortcutRepeatRec(int fila) const {
    const TShortcutData* d = shortcuts.GetShortcut(fila);
    return d && d->repeatRec != 0;
}
