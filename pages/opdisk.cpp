/*
 * Browses folders and loads or saves songs, instruments, samples, plug-ins and skins from the disk
 * page. Callbacks change shared browser state (mode, folder, first row, pressed row), and the next
 * DrawGra compares it with what was last listed and has ThreadFicheros read the folder again. A
 * click on a file row only stores its name and a load code and raises the edit model's pending
 * flag; CargaPendiente does the load later, when ThreadFicheros finds `cargando` set. Saving is
 * split the same way: a button prepares `nombregraba`, an existing file is asked about first, and
 * GrabarDatos writes it. Listed names carry no folder, so the process's current directory belongs
 * to the state and Lista has to set it before a name is used.
 */
#include "pages/opdisk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/cancion.h"
#include "engine/loaders.h"
#include "engine/m3saver.h"
#include "engine/render.h"
#include "engine/samplefiles.h"
#include "engine/sndplayer.h"
#include "platform/system.h"
#include "platform/video.h"
#include "plugins/host/plugin.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/entorno.h"
#include "shell/gmain.h"

int modoactivoopdisc = 0;
// 255 is no mode, so the first comparison with the active mode differs and forces a listing.
int ultimomodoactivoopdisc = 255;
bool ultimomodovertodo = false;
bool modovertodo = false;
// Remembered folders, indexed by drive first and mode second, so each mode returns to its own
// place on each drive.
char Directorios[kNumUnidades][kNumModosOpDisc][kLargoDirOpDisc] = {};
int UnidadModoActivoOpDisc[kNumModosOpDisc] = {};
// Where Lista goes next. It may be relative (".." or a bare folder name) until Lista replaces it
// with the full path it ended up in.
char directoriocambio[kLargoDirOpDisc] = {};
// Asks for a new listing; Lista clears it. Code that changes directoriocambio without a change of
// mode has to set this too, or the list stays as it was.
bool directoriocambiado = true;
// The folder last listed, as the page shows it. Empty means nothing has been listed yet, which
// DrawFon relies on.
char directorio[2560] = {};
// Both lists are created by the page's constructor (or by Lista if missing) and deleted by its
// destructor, so readers test them for null.
C_ListaStrings* m_pListadir = nullptr;
C_ListaStrings* m_pListafich = nullptr;
int desplvopdisc = 0;
// The pressed row counted from the top of the visible list, not the entry's index in the lists; -1
// for none.
int iNumSelFichero = -1;
// What a click on each visible row calls, and below it the text it is given. DrawGra rebuilds both
// on every call, and ListaGigante reads them afterwards.
FuncBoton funcionesDiskOp[kFilasOpDisc] = {};
char pszStrDiskOp[kFilasOpDisc][kLargoFilaOpDisc] = {};
int desplud = 0;
// Load code set by PideCarga and read by CargaPendiente. It is not the mode number: instruments
// are mode 1 but code 8.
int tipocarga = 0;
bool cargando = false;
// False until ThreadFicheros has finished once; DrawGra fills no rows before that.
bool listaficheros = false;

char nombrecarga[kLargoNombreDisco] = {};
char nombregraba[kLargoNombreDisco] = {};

// What GrabarDatos writes: 1 the song, 2 the current instrument, 3 the current sample; other
// values write nothing.
int tipograba = 0;
// Index into the song extension and format tables, 0 to 4; its users take anything else as 0.
int g_iTypeSave = 0;
int m_iWAVSampleRate = 44100;
int m_iWAVBitsPerSamples = 16;

namespace {

// Only the Windows build hosts visual-effect and game libraries; elsewhere the edit model's
// loaders are stubs that answer "loaded" without loading anything, which must not be taken for
// a success.
#ifdef _WIN32
constexpr bool kHostLibrerias = true;
#else
// Tested first in the conditions of CargaPendiente, so when it is false the edit model's library
// loaders are not even called.
constexpr bool kHostLibrerias = false;
#endif

constexpr int kPaginaMultiFX = 12;
constexpr int kPaginaFunGame = 15;
constexpr int kPaginaMixer = 17;
constexpr int kPaginaFunVisual = 20;
constexpr int kPaginaSynth = 23;

// These numbers are also the second index of Directorios and the index of UnidadModoActivoOpDisc,
// so kNumModosOpDisc has to be above 10. 8 and 9 are no modes, and ModoValido refuses them.
constexpr int kModoModulo = 0, kModoInstrumento = 1, kModoSample = 2, kModoSynth = 3, kModoEfecto = 4,
              kModoVisual = 5, kModoJuego = 6, kModoSkin = 7, kModoDemo = 10;
// The mode of each button from top to bottom; the ninth jumps to 10, so a button's position can't
// stand in for its mode.
constexpr int kModosBotones[9] = {0, 1, 2, 3, 4, 5, 6, 7, 10};

// Where the list rows lie.
constexpr int kXLista = 206, kYLista = 1, kX2Lista = 495, kY2Lista = 243;
// Drawing the rows, highlighting one and finding the row under the pointer all use this height;
// the offsets there have to move together.
constexpr int kAltoFila = 14;

const char* const kMascarasModulo[] = {"*.xm", "*.mod", "*.vqm"};
const char* const kMascarasInstrumento[] = {"*.vqi", "*.xi"};
const char* const kMascarasSample[] = {"*.wav", "*.smp", "*.iff", "*.raw", "*.sam", "*.snd"};
const char* const kMascarasDll[] = {"*.dll"};
const char* const kMascarasSkin[] = {"*.vqs"};
const char* const kMascarasTodo[] = {"*.*"};

// Parallel to kFormatosCancion: the same index has to name the same format in both, or a file
// would get the wrong extension.
const char* const kExtensionesCancion[5] = {".vqm", ".xm", ".mod", ".mid", ".wav"};
const unsigned char kFormatosCancion[5] = {GRABA_M3, GRABA_XM, GRABA_MOD, GRABA_MIDI, GRABA_WAV};

bool ModoValido(int m) { return (m >= 0 && m <= 7) || m == kModoDemo; }

// The array slot of the active mode (a corrupted mode falls back to the module mode's).
int IndiceModo() { return ModoValido(modoactivoopdisc) ? modoactivoopdisc : 0; }

// Drive index of a path: its first character's position in the alphabet, 0 for anything else.
int UnidadDe(const char* path) {
    // The cast matters: isalpha and toupper are undefined for negative values, which a plain char
    // can hold for accented letters.
    const unsigned char c = path ? static_cast<unsigned char>(path[0]) : 0;
    if (!std::isalpha(c)) return 0;
    // "c:\songs" gives 2. A path that starts with '/' has already returned 0, so systems without
    // drive letters use slot 0 throughout.
    return std::toupper(c) - 'A';
}

// The limit keeps the result usable as an index into Directorios whatever the array holds.
int UnidadModo(int modo) { return std::clamp(UnidadModoActivoOpDisc[modo], 0, kNumUnidades - 1); }

// Copies at most tam - 1 characters and always terminates; a null source gives an empty text.
// memmove allows the source to lie inside the destination.
void Copia(char* destino, size_t tam, const char* origen) {
    if (!destino || tam == 0) return;
    // Cut to the field on purpose: the fields are as wide as the program shows and stores.
    const char* texto = origen ? origen : "";
    // strnlen stops at the limit, so no more of the source is read than can be copied.
    const size_t n = strnlen(texto, tam - 1);
    std::memmove(destino, texto, n);
    destino[n] = '\0';
}

// Takes the size from the array itself. A pointer such as the edit model's name buffers needs the
// three-argument form with its real size.
template <size_t N>
void Copia(char (&destino)[N], const char* origen) {
    Copia(destino, N, origen);
}

// Entries are numbered across both lists, folders first: entry i is a folder while i is below the
// number of folders, and file i - dirs after that.
int Filas() {
    const int dirs = m_pListadir ? m_pListadir->DameNum() : 0;
    const int fich = m_pListafich ? m_pListafich->DameNum() : 0;
    return dirs + fich;
}

// A row with no function and no text fails FilaValida, so a click on it does nothing.
void LimpiaFilas() {
    for (int r = 0; r < kFilasOpDisc; ++r) {
        funcionesDiskOp[r] = nullptr;
        pszStrDiskOp[r][0] = '\0';
    }
}

bool FilaValida(int r) { return r >= 0 && r < kFilasOpDisc && funcionesDiskOp[r] && pszStrDiskOp[r][0]; }

// What a click on a file row does in each mode; null for an unknown mode, which leaves the row
// unclickable.
FuncBoton FuncionFichero(int modo) {
    switch (modo) {
        case kModoModulo: return CargaNuevaCancion;
        case kModoInstrumento: return CargaNuevoInstrumento;
        case kModoSample: return CargaNuevoSample;
        case kModoSynth: return CargaNuevoSynth;
        case kModoEfecto: return CargaNuevoFX;
        case kModoVisual: return CargaNuevoVisualFX;
        case kModoJuego: return CargaNuevoGame;
        case kModoSkin: return CargaNuevoSkin;
        case kModoDemo: return CargaNuevoDemoSystem;
        default: return nullptr;
    }
}

// The edit model's file-name buffer the field edits in the active mode, or null where the
// field is disabled. The buffers belong to the edit model and live as long as it does.
char* BufferNombre(int modo) {
    if (!m_pEditor) return nullptr;
    switch (modo) {
        case kModoModulo: return const_cast<char*>(m_pEditor->DameNombreUltimaCancion());
        case kModoInstrumento: return const_cast<char*>(m_pEditor->DameNombreUltimoInstrumento());
        case kModoSample: return const_cast<char*>(m_pEditor->DameNombreUltimoSample());
        default: return nullptr;
    }
}

// ---- Messages --------------------------------------------------------------------------------
// Why a load or a save failed, shown one text at a time in a message: "OK" (or 'Y', Enter) shows
// the next one and closes the last, 'N' closes them all.
TLoaderModsError mensajes;
// Index of the next text to show. It is advanced before the message is answered, so "OK" finds the
// following one.
int siguientemensaje = 0;
char textomensaje[256] = {};

// Drops the texts still waiting. MenuExit is also what brings a prepared alert up elsewhere here,
// so it is called only while the alert page is visible.
int CierraMensajesDisco(C_ParamBotones*) {
    mensajes.count = 0;
    siguientemensaje = 0;
    if (m_pEditor) m_pEditor->PonAlertaAbierta(0);
    if (m_pEntorno && m_pEntorno->EsVisible(C_EntornoTracker::kPaginaExit)) MenuExit(nullptr);
    return 1;
}

int SiguienteMensajeDisco(C_ParamBotones*);

// The text goes to a static buffer first, so the pointer handed to PreparaAlerta outlives the
// caller's local buffer.
void AbreMensaje(const char* texto) {
    Copia(textomensaje, texto);
    PreparaAlerta(kAlertaMensaje, kBitmapMensaje, kBitmapMensajePulsado, textomensaje, SiguienteMensajeDisco,
                  CierraMensajesDisco);
    if (m_pEntorno) m_pEntorno->ShowMenu(C_EntornoTracker::kPaginaExit);
}

// Both the first step of a new series and the "OK" callback. With two texts, MuestraMensajes shows
// text 0, the first "OK" shows text 1 and the second finds none left and closes.
int SiguienteMensajeDisco(C_ParamBotones* p) {
    // Limits the count to the array, so the index below can't run past the last text.
    const int n = std::min<int>(mensajes.count, TLoaderModsError::kMaxTextos);
    if (siguientemensaje < n) {
        AbreMensaje(mensajes.texts[siguientemensaje++]);
        return 1;
    }
    return CierraMensajesDisco(p);
}

// Takes a copy, so callers may pass a local object. A new series replaces whatever was still
// waiting; an empty one shows nothing.
void MuestraMensajes(const TLoaderModsError& err) {
    mensajes = err;
    siguientemensaje = 0;
    if (mensajes.count > 0) SiguienteMensajeDisco(nullptr);
}

void MuestraMensaje(const char* texto) {
    TLoaderModsError err;
    err.Anyade(texto);
    MuestraMensajes(err);
}

// ---- Loading ---------------------------------------------------------------------------------

// Plug-ins are looked up by file name only, in the plug-in host's own folders.
const char* NombrePlugin(const char* nombre) {
    // The later of the two separators counts, so "a/b\c.dll" gives "c.dll". With neither present
    // both searches give null and the whole name is used.
    const char* barra = std::max(std::strrchr(nombre, '/'), std::strrchr(nombre, '\\'));
    return barra ? barra + 1 : nombre;
}

// Loads the song and hands it to the edit model with its file name. The error texts serve two
// cases: the reasons for a failure, and remarks about a song that did load.
void CargaCancionPendiente() {
    if (!m_pSndPlayer || !m_pEditor) return;
    TLoaderModsError err;
    bool nuevos = false;
    C_Cancion* cancion = m_pSndPlayer->LoadSong(nombrecarga, nuevos, &err);
    if (!cancion) {
        // The loader may fail without giving a reason; the user still gets a message.
        if (err.count == 0) err.Anyade("The song file could not be loaded");
        MuestraMensajes(err);
        return;
    }
    m_pEditor->SetSongNEW(cancion, nombrecarga, nuevos);
    // The edit model announces new chunks itself when it swaps the song in.
    if (!nuevos) MuestraMensajes(err);
}

// Loads into the current instrument and sample. Instruments are counted from 1 in the edit model's
// current position but from 0 in SetSampleNEW, so instrument 1 goes to slot 0.
void CargaSamplePendiente() {
    if (!m_pSndPlayer || !m_pEditor) return;
    C_Cancion* cancion = m_pSndPlayer->DameCancionActiva();
    const int ins = m_pEditor->DameInstrActual();
    // An empty slot is fine: the hand-over makes a new instrument there, which is how a song is
    // started from samples.
    if (!cancion || ins < 1 || ins > kMaxInstrumentos) return;
    const bool afina = g_pCfgTracker && (g_pCfgTracker->flags & CFG_AUTO_TUNE_SAMPLE) != 0;
    TLoaderModsError err;
    C_Sample* sample = m_pSndPlayer->LoadSample(nombrecarga, afina, &err);
    if (!sample) {
        if (err.count == 0) err.Anyade("The sample file could not be loaded");
        MuestraMensajes(err);
        return;
    }
    // The name and the check come before the hand-over, so the edit model receives the sample
    // already complete.
    sample->PonNombre(nombrecarga);
    sample->Revisar();
    m_pEditor->SetSampleNEW(ins - 1, m_pEditor->DameSampleActual(), sample, nombrecarga);
}

void CargaInstrumentoPendiente() {
    if (!m_pSndPlayer || !m_pEditor) return;
    TLoaderModsError err;
    C_Instrumento* ins = m_pSndPlayer->LoadInstrument(nombrecarga, &err);
    if (!ins) {
        if (err.count == 0) err.Anyade("The instrument file could not be loaded");
        MuestraMensajes(err);
        return;
    }
    m_pEditor->SetInstrumentNEW(m_pEditor->DameInstrActual() - 1, ins, nombrecarga);
}

// The plug-in is created at the mixer's current rate, which is why the player is needed as well as
// the edit model.
void CargaSynthPendiente() {
    if (!m_pSndPlayer || !m_pEditor) return;
    const char* nombre = NombrePlugin(nombrecarga);
    CSynth* synth = LoadSynth(nombre, m_pSndPlayer->DameMixer()->DameHz());
    if (!synth) {
        char texto[256];
        // The name is cut to 200 characters, which with the 17 in front of it stays well inside
        // the 256-byte buffer.
        std::snprintf(texto, sizeof texto, "Can't load Synth %.200s", nombre);
        MuestraMensaje(texto);
        return;
    }
    m_pEditor->SetSynthNEW(m_pEditor->DameSynthActual() - 1, synth);
}

void CargaEfectoPendiente() {
    if (!m_pSndPlayer || !m_pEditor) return;
    const char* nombre = NombrePlugin(nombrecarga);
    CEffect* efecto = LoadEffect(nombre, m_pSndPlayer->DameMixer()->DameHz());
    if (!efecto) {
        char texto[256];
        std::snprintf(texto, sizeof texto, "Can't load effect %.200s", nombre);
        MuestraMensaje(texto);
        return;
    }
    // The effect slot is passed as the edit model gives it, while the synth number above is
    // lowered by one.
    m_pEditor->SetFXNEW(m_pEditor->DameActualEffect(), efecto);
}

// Runs the load PideCarga asked for, by its code. The name in nombrecarga is used as it stands
// here, so the current directory has to be the folder it was picked from.
void CargaPendiente() {
    switch (tipocarga) {
        case 1: CargaCancionPendiente(); break;
        case 2: CargaSamplePendiente(); break;
        case 3: CargaSynthPendiente(); break;
        case 4: CargaEfectoPendiente(); break;
        case 5:
            // 0 means loaded. The order of the tests matters: the call happens only on a build
            // that hosts libraries, and the pages open only after it succeeds.
            if (kHostLibrerias && m_pEditor && m_pEditor->LoadVisualFX(NombrePlugin(nombrecarga)) == 0 && m_pEntorno) {
                m_pEntorno->ShowSection(1);
                m_pEntorno->ShowMenu(kPaginaFunVisual);
            }
            break;
        case 6:
            if (kHostLibrerias && m_pEditor && m_pEditor->LoadGame(NombrePlugin(nombrecarga)) == 0 && m_pEntorno) {
                m_pEntorno->ShowSection(1);
                m_pEntorno->ShowMenu(kPaginaFunGame);
            }
            break;
        case 7:
            if (m_pEditor) m_pEditor->LoadSkin(nombrecarga);
            break;
        case 8: CargaInstrumentoPendiente(); break;
        default: break;
    }
}

// ---- Listing ---------------------------------------------------------------------------------

template <size_t N>
void ListaMascaras(const char* const (&mascaras)[N]) {
    // Runs one search per mask and appends the files found. The search calls take no handle, so
    // each search is closed before the next one starts, even when it found nothing.
    for (const char* mascara : mascaras) {
        CFileAttribs a;
        if (System::FindFirstFile_(mascara, &a)) {
            do {
                if (!a.directorio && a.nombre[0]) m_pListafich->Anyade(a.nombre, a.tambajo);
            } while (System::FindNextFile_(&a));
        }
        System::FindClose();
    }
}

// Goes to directoriocambio, fills both lists from there, then records the mode, filter and full
// path so that later frames can tell whether another reading is needed.
void Lista() {
    const int modo = IndiceModo();
    if (modo == kModoSkin) {
        // A cut path would list some other folder: then the start directory itself is listed.
        const char* inicio = GMain::GetDirInicio();
        // 7 is the six characters of "/Skins" and the terminator.
        if (std::strlen(inicio) + 7 <= sizeof directoriocambio)
            std::snprintf(directoriocambio, sizeof directoriocambio, "%.*s/Skins",
                          static_cast<int>(sizeof directoriocambio) - 7, inicio);
        else
            std::snprintf(directoriocambio, sizeof directoriocambio, "%s", inicio);
    }
    desplvopdisc = 0;
    // Has to come before the searches, which use masks without a folder. Reading the directory
    // back turns ".." into a full path and, if the change failed, shows the folder really being
    // listed.
    System::SetCurrentDir(directoriocambio);
    System::GetCurrentDir(256, directorio);

    if (!m_pListadir) m_pListadir = new C_ListaStrings;
    if (!m_pListafich) m_pListafich = new C_ListaStrings;
    m_pListadir->Vacia();
    m_pListafich->Vacia();
    // The rows of the previous listing name entries that may not exist here.
    LimpiaFilas();
    iNumSelFichero = -1;

    // "Show all" replaces the mode's masks but not what a click does: the rows still load by the
    // mode.
    if (modovertodo) {
        ListaMascaras(kMascarasTodo);
    } else {
        switch (modo) {
            case kModoModulo: ListaMascaras(kMascarasModulo); break;
            case kModoInstrumento: ListaMascaras(kMascarasInstrumento); break;
            case kModoSample: ListaMascaras(kMascarasSample); break;
            case kModoSkin: ListaMascaras(kMascarasSkin); break;
            default: ListaMascaras(kMascarasDll); break;
        }
    }
    m_pListafich->OrdenaPorNombre();

    // Folders need a search of their own, since the file masks above would miss them.
    CFileAttribs a;
    if (System::FindFirstFile_("*.*", &a)) {
        do {
            // `continue` in a do-while goes to the condition, so skipping an entry still fetches
            // the next one.
            if (!a.directorio || !a.nombre[0]) continue;
            if (std::strcmp(a.nombre, ".") == 0) continue;
            // ".." stays as a way up in the other modes. In skin mode each listing goes back to
            // the skin folder, so it would lead nowhere.
            if (modo == kModoSkin && std::strcmp(a.nombre, "..") == 0) continue;
            char texto[kLargoFilaOpDisc];
            // The leading backslash marks a folder for the user; CambiaDirectorio takes it off
            // again.
            std::snprintf(texto, sizeof texto, "\\%s", a.nombre);
            m_pListadir->Anyade(texto, 0);
        } while (System::FindNextFile_(&a));
    }
    System::FindClose();
    m_pListadir->OrdenaPorNombre();

    // Without these three lines DrawGra would find a difference on every call and read the disk
    // each time.
    ultimomodoactivoopdisc = modoactivoopdisc;
    ultimomodovertodo = modovertodo;
    directoriocambiado = false;
    char actual[kLargoDirOpDisc];
    if (System::GetCurrentDir(kLargoDirOpDisc, actual) && actual[0]) {
        // From here on the request holds the resolved path. Listing "C:\songs" in mode 0 stores
        // drive 2 for that mode and the path in Directorios[2][0].
        Copia(directoriocambio, actual);
        const int unidad = UnidadDe(actual);
        UnidadModoActivoOpDisc[modo] = unidad;
        Copia(Directorios[unidad][modo], actual);
    }
}

// Answers the mode's disk-page mode for the edit model while the mixer shows beside the disk
// page, so its strips show synths or instruments to match.
int ModoDiscoConMixer() {
    if (!m_pEntorno || !m_pEntorno->EsVisible(C_EntornoTracker::kPaginaOpDisk) || !m_pEntorno->EsVisible(kPaginaMixer))
        return 0;
    // Only the instrument, sample and synth modes are passed on; the others answer 0, the same as
    // with either page closed.
    const int m = modoactivoopdisc;
    return m == kModoInstrumento || m == kModoSample || m == kModoSynth ? m : 0;
}

// ---- Saving ----------------------------------------------------------------------------------

// Appends the extension, cutting the name first when both would not fit the buffer.
void AnyadeExtension(char* nombre, size_t tam, const char* ext) {
    // With a 10-byte buffer and ".vqm", a name keeps at most 5 characters: 5 + 4 + the terminator.
    // If the extension alone would not fit, the name is left as it is.
    const size_t largoext = std::strlen(ext);
    if (tam <= largoext) return;
    if (std::strlen(nombre) > tam - 1 - largoext) nombre[tam - 1 - largoext] = '\0';
    std::strcat(nombre, ext);
}

// Asks before overwriting anything that is there (a file it cannot read too: whether it exists
// is asked of the folder, not by opening it); a folder is no target at all. Otherwise the save is
// pending at once.
void CompruebaSobrescribir() {
    struct stat info {};
    if (stat(nombregraba, &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            MuestraMensaje("That name is a folder: nothing was saved");
            return;
        }
        // nombregraba and tipograba already hold the whole request, so "yes" only has to mark it
        // pending. "No" just closes the alert and nothing is written.
        PreparaAlerta(1, 25, 26, "       Overwrite file??", ConfirmarGrabar, MenuExit);
        MenuExit(nullptr);
        return;
    }
    // stat failing is taken as a free name, so there is nothing to ask.
    if (m_pEditor) m_pEditor->PonGrabaPendiente(true);
}

// Where the file name proper starts: after the last folder separator.
char* NombreFinal(char* ruta) {
    // Points into the caller's own buffer, so callers can cut or test the name in place.
    char* barra = std::max(std::strrchr(ruta, '/'), std::strrchr(ruta, '\\'));
    return barra ? barra + 1 : ruta;
}

// The name of an instrument or a sample: a default when empty, the extension added when the
// file name (not its folders: "../up/kick") has none.
void PreparaNombre(char* buffer, const char* pordefecto, const char* ext) {
    // The order matters: a name must exist before its extension is looked for. "../up/" becomes
    // "../up/noname" and then "../up/noname.wav"; "kick.old" keeps its own ending. The buffer
    // itself is changed, so the field shows the name that is used.
    if (!buffer[0]) Copia(buffer, C_Editor::kLargoNombre, pordefecto);
    if (!NombreFinal(buffer)[0]) AnyadeExtension(buffer, C_Editor::kLargoNombre, "noname");
    if (!std::strchr(NombreFinal(buffer), '.')) AnyadeExtension(buffer, C_Editor::kLargoNombre, ext);
    Copia(nombregraba, buffer);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The list of names

void C_ListaStrings::Anyade(const char* texto, uint32_t valor) {
    // The list owns a copy of the text, so callers may pass a local buffer. The node goes to the
    // end of the chain and of `filas`, the index DameNodo reads.
    if (!texto) return;
    auto* nodo = new C_NodoListaStrings;
    const size_t n = std::strlen(texto);
    nodo->texto = new char[n + 1];
    std::memcpy(nodo->texto, texto, n + 1);
    nodo->valor = valor;
    if (ultimo)
        ultimo->siguiente = nodo;
    else
        primero = nodo;
    ultimo = nodo;
    ++num;
    filas.push_back(nodo);
}

// The next pointer is read before its node is deleted. `filas` points at the same nodes, so it has
// to be emptied as well.
void C_ListaStrings::Vacia() {
    for (C_NodoListaStrings* n = primero; n;) {
        C_NodoListaStrings* siguiente = n->siguiente;
        delete[] n->texto;
        delete n;
        n = siguiente;
    }
    primero = ultimo = nullptr;
    num = 0;
    filas.clear();
}

// Sorts only the index: the chain keeps the order of insertion and goes on owning the nodes. An
// empty index is not passed to qsort, as its data pointer may be null.
void C_ListaStrings::OrdenaPorNombre() {
    filas.clear();
    for (C_NodoListaStrings* n = primero; n; n = n->siguiente) filas.push_back(n);
    if (!filas.empty()) std::qsort(filas.data(), filas.size(), sizeof filas[0], comparaNodosListaStrings);
}

// i is a position in the sorted index once OrdenaPorNombre has run, otherwise in order of
// insertion. Outside the list the answer is null.
const C_NodoListaStrings* C_ListaStrings::DameNodo(int i) const {
    if (i < 0 || i >= static_cast<int>(filas.size())) return nullptr;
    return filas[static_cast<size_t>(i)];
}

const char* C_ListaStrings::DameTexto(int i) const {
    const C_NodoListaStrings* n = DameNodo(i);
    return n ? n->texto : nullptr;
}

int comparaNodosListaStrings(const void* a, const void* b) {
    // qsort passes pointers to the elements, and the elements are themselves node pointers, hence
    // the double indirection.
    const auto* na = *static_cast<const C_NodoListaStrings* const*>(a);
    const auto* nb = *static_cast<const C_NodoListaStrings* const*>(b);
    return System::StriCmp(na->texto, nb->texto);
}

// ---------------------------------------------------------------------------------------------
// The page

CEnvMenuOpDisk::CEnvMenuOpDisk() : CEnvMenuFondo(9, 10, 0, 0) {
    // Each drive and mode starts at the current directory, even drives it doesn't lie on;
    // CambiaUnidad compares letters for that reason.
    char actual[kLargoDirOpDisc] = {};
    System::GetCurrentDir(kLargoDirOpDisc, actual);
    for (auto& unidad : Directorios)
        for (auto& modo : unidad) Copia(modo, actual);
    const int u = UnidadDe(actual);
    for (int& m : UnidadModoActivoOpDisc) m = u;
    if (!m_pListadir) m_pListadir = new C_ListaStrings;
    if (!m_pListafich) m_pListafich = new C_ListaStrings;

    // A new page starts a new browser: nothing is listed yet.
    modoactivoopdisc = 0;
    ultimomodoactivoopdisc = 255;
    ultimomodovertodo = false;
    modovertodo = false;
    Copia(directoriocambio, actual);
    directoriocambiado = true;
    directorio[0] = '\0';
    desplvopdisc = 0;
    iNumSelFichero = -1;
    LimpiaFilas();
    desplud = 0;
    cargando = false;
    listaficheros = false;
    // Lets the edit model ask which kind of strip the mixer should show; the destructor takes the
    // function out again.
    C_Editor::modoDiscoConMixer = ModoDiscoConMixer;
}

CEnvMenuOpDisk::~CEnvMenuOpDisk() {
    // Cleared only if it is still this function, so a different one installed meanwhile stays.
    if (C_Editor::modoDiscoConMixer == ModoDiscoConMixer) C_Editor::modoDiscoConMixer = nullptr;
    delete m_pListadir;
    m_pListadir = nullptr;
    delete m_pListafich;
    m_pListafich = nullptr;
    LimpiaFilas();
    iNumSelFichero = -1;
}

// Puts the configured folders over the constructor's defaults, for every drive, so the choice
// holds whichever drive the mode is on. An empty entry keeps the default.
void CEnvMenuOpDisk::Init() {
    if (!g_pCfgTracker) return;
    for (int modo = 0; modo < kNumDirectorios && modo <= kModoJuego; ++modo) {
        const char* dir = g_pCfgTracker->directories[modo];
        if (!dir[0]) continue;
        for (auto& unidad : Directorios) Copia(unidad[modo], dir);
    }
    // The browser starts in module mode, so that mode's folder is the first to be listed.
    Copia(directoriocambio, Directorios[UnidadModo(kModoModulo)][kModoModulo]);
    directoriocambiado = true;
}

void CEnvMenuOpDisk::DrawFon() {
    // Opened again (not drawn in the previous frame): the folder is read again, so files added
    // or deleted meanwhile show as they are.
    static uint32_t ultimoframe = 0;
    const uint32_t frame = m_pEntorno ? m_pEntorno->DameFramesDibujados() : 0;
    // A page last drawn in frame 100 and now in 101 was open all along; now in 140 it was opened
    // again. A change already asked for is left alone, since directorio would overwrite its
    // target.
    if (frame != ultimoframe + 1 && directorio[0] && !directoriocambiado) {
        Copia(directoriocambio, directorio);
        directoriocambiado = true;
    }
    ultimoframe = frame;
    CEnvMenuFondo::DrawFon();
    // Marks the row held down by drawing that strip from the pressed bitmap.
    if (iNumSelFichero < 0 || iNumSelFichero >= kFilasOpDisc) return;
    if (CVideo* v = GMain::GetVideo())
        v->DibujaBitmapTrozoTam(208, 7 + kAltoFila * iNumSelFichero, xorigen, yorigen, 290, 14, bitmappulsado, 0);
}

void CEnvMenuOpDisk::DrawGra() {
    const int xo = xorigen, yo = yorigen, pb = bitmappulsado;
    // The same code draws the page and registers its controls, by the toolkit's mode. The editable
    // field and the list's click area have nothing to draw, so they are added only when
    // registering.
    const bool registra = botones.GetMode() == 0;
    CFastFont& font = GMain::FontStd;

    // Modes.
    for (int i = 0; i < 9; ++i) {
        C_ParamBotones p;
        p.palabra1 = kModosBotones[i];
        const int y = 21 + 18 * i;
        if (kModosBotones[i] == modoactivoopdisc)
            botones.DrawSmallOn(4, y, 1, "X", CambiaModoActivoOpDisc, colFont1, &p, xo, yo, pb, 0);
        else
            botones.DrawSmall(4, y, 1, " ", CambiaModoActivoOpDisc, colFont1, &p, xo, yo, pb, 0);
    }

    // Commands.
    FuncBoton grabar = nullptr;
    // Other modes have nothing to save here and leave the button without a function.
    if (modoactivoopdisc == kModoModulo) grabar = DialogoGrabaCancion;
    else if (modoactivoopdisc == kModoInstrumento) grabar = GrabaInstrumento;
    else if (modoactivoopdisc == kModoSample) grabar = GrabaSample;
    botones.DrawStandard(85, 4, 8, "  Save", grabar, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(85, 27, 8, " Delete", nullptr, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(85, 50, 8, "Make Dir", nullptr, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(85, 73, 8, "  Load", CargaCancion, colFont1, nullptr, xo, yo, pb);
    botones.DrawStandard(85, 96, 8, "  Exit", Menu2OpDisco, colFont1, nullptr, xo, yo, pb);

    // Parent directory, show-all and the drives.
    botones.DrawStandard(166, 6, 3, "..\\", CambiaDirectorioAnterior, colFont1, nullptr, xo, yo, pb);
    font.PrintColor(171, 9, colFont1, "..\\");
    botones.DrawStandard(166, 29, 3, "*.*", CambiaModoVerTodo, colFont1, nullptr, xo, yo, pb);
    font.PrintColor(171, 32, colFont1, "*.*");
    {
        // One bit per drive, with bit 0 for A.
        const uint32_t unidades = System::GetLogicalDrives();
        int slot = 0;
        // A "..." button takes one of the column's six places; word 0 tells CambiaDesplUD the
        // direction, 0 back and 1 on.
        auto despl = [&](int palabra) {
            C_ParamBotones p;
            p.palabra1 = palabra;
            const int y = 52 + 23 * slot;
            botones.DrawStandard(166, y, 3, "...", CambiaDesplUD, colFont1, &p, xo, yo, pb);
            font.PrintColor(171, y + 3, colFont1, "...");
            ++slot;
        };
        if (desplud > 0) despl(0);
        for (int d = std::max(desplud, 0); d < kNumUnidades && slot < 6; ++d) {
            if (!(unidades & (1u << d))) continue;
            // The first test also keeps the shift within the drives. Any bit above d means another
            // drive follows.
            const bool hay_mas = d + 1 < kNumUnidades && (unidades >> (d + 1)) != 0;
            // The sixth place is given to "..." only if more drives follow. With A to H and no
            // scrolling, A to E are shown and then "..."; with just A to F, F takes the place
            // itself.
            if (slot == 5 && hay_mas) {
                despl(1);
                break;
            }
            C_ParamBotones p;
            // CambiaUnidad needs both: the letter to build the path and the index for the
            // remembered folder.
            p.palabra1 = 'A' + d;
            p.palabra2 = d;
            const char nombre[3] = {static_cast<char>('A' + d), ':', '\0'};
            const int y = 52 + 23 * slot;
            botones.DrawStandard(166, y, 3, nombre, CambiaUnidad, colFont1, &p, xo, yo, pb);
            font.PrintColor(171, y + 3, colFont1, nombre);
            ++slot;
        }
    }

    // Comes before the folder name and rows are printed, so this same call already shows the new
    // listing.
    if (directoriocambiado || modoactivoopdisc != ultimomodoactivoopdisc || modovertodo != ultimomodovertodo || cargando)
        ThreadFicheros();

    static uint32_t scrolldir = 0;
    font.PrintScroll(6, 201, &scrolldir, 24, directorio);

    // The file-name field.
    static uint32_t scrollnombre = 0;
    if (char* buffer = BufferNombre(modoactivoopdisc)) {
        font.PrintScroll(6, 229, &scrollnombre, 24, buffer);
        if (registra) botones.EditableText(6, 229, 206, 244, buffer, colFont1, nullptr);
    } else {
        font.PrintScroll(6, 229, &scrollnombre, 24, "DISABLED");
    }

    // The list.
    const int filas = Filas();
    // Cleared first, so rows past the end of the list stay empty and can't be clicked.
    LimpiaFilas();
    if (listaficheros) {
        const int dirs = m_pListadir ? m_pListadir->DameNum() : 0;
        const FuncBoton alfichero = FuncionFichero(modoactivoopdisc);
        for (int r = 0; r < kFilasOpDisc; ++r) {
            // With 3 folders and the list scrolled by 2, row 0 is entry 2, the last folder, and
            // row 1 is entry 3, the first file.
            const int i = desplvopdisc + r;
            if (i < 0 || i >= filas) break;
            const C_NodoListaStrings* nodo = i < dirs ? m_pListadir->DameNodo(i) : m_pListafich->DameNodo(i - dirs);
            if (!nodo || !nodo->texto) continue;
            funcionesDiskOp[r] = i < dirs ? CambiaDirectorio : alfichero;
            Copia(pszStrDiskOp[r], nodo->texto);
            const int y = 6 + kAltoFila * r;
            font.PrintClip(211, y, 24, nodo->texto);
            char tam[16];
            if (i < dirs)
                Copia(tam, "     <DIR>");
            else
                std::snprintf(tam, sizeof tam, "%10u", static_cast<unsigned>(nodo->valor));
            font.Print(411, y, tam);
        }
    }

    // The furthest first row that still fills the page, 0 when everything fits. The "+" button and
    // the click area carry it in word 0 as their limit.
    const int maximo = std::max(0, filas - kFilasOpDisc);
    {
        C_ParamBotones p;
        p.palabra1 = maximo;
        botones.DrawSmall(499, 3, 1, "-", SubeNombresOpDisco, colFont1, &p, xo, yo, pb, 0);
        botones.DrawSmall(499, 225, 1, "+", BajaNombresOpDisco, colFont1, &p, xo, yo, pb, 0);
    }
    {
        C_ParamBotones p;
        p.mascara = 76;
        botones.DrawVBar(500, 19, 515, 225, std::max(1, filas - 16), 0, desplvopdisc, CambiaDesplOpDisc, 0, &p, pb, xo,
                         yo);
    }
    if (registra) {
        C_ParamBotones p;
        p.palabra1 = maximo;
        p.mascara = 84;
        // One area covers the whole list; ListaGigante works out the row from the pointer, and
        // ListaGiganteFuera is given for the outside.
        botones.DrawInvisible(kXLista, kYLista, kX2Lista, kY2Lista, ListaGigante, ListaGiganteFuera, &p);
    }
}

// ---------------------------------------------------------------------------------------------
// Listing and loading

void ThreadFicheros() {
    // Checked again because a pending load alone also leads here, and that needs no new reading.
    // Listing goes first, so the load runs in the right current directory.
    if (directoriocambiado || modoactivoopdisc != ultimomodoactivoopdisc || modovertodo != ultimomodovertodo) Lista();
    if (cargando) {
        CargaPendiente();
        cargando = false;
    }
    listaficheros = true;
}

// Works in the caller's own thread: the listing and any waiting load are finished when it returns.
void CreaThread() { ThreadFicheros(); }

// ---------------------------------------------------------------------------------------------
// Callbacks

int CambiaModoActivoOpDisc(C_ParamBotones* p) {
    const int viejo = IndiceModo();
    char actual[kLargoDirOpDisc];
    // The old mode's folder is stored before the mode changes; afterwards it would be filed under
    // the wrong one.
    if (System::GetCurrentDir(kLargoDirOpDisc, actual) && actual[0]) Copia(Directorios[UnidadModo(viejo)][viejo], actual);
    if (p && ModoValido(p->palabra1)) modoactivoopdisc = p->palabra1;
    if (m_pEntorno) {
        // The synth page and the effect rack replace each other to match the mode, but only if the
        // other one was open.
        if (modoactivoopdisc == kModoSynth && m_pEntorno->EsVisible(kPaginaMultiFX)) m_pEntorno->ShowMenu(kPaginaSynth);
        if (modoactivoopdisc == kModoEfecto && m_pEntorno->EsVisible(kPaginaSynth)) m_pEntorno->ShowMenu(kPaginaMultiFX);
    }
    const int modo = IndiceModo();
    const char* dir = Directorios[UnidadModo(modo)][modo];
    System::SetCurrentDir(dir);
    // No flag is needed after a real change of mode: DrawGra sees that it differs from the last
    // one listed, and Lista then reads directoriocambio.
    Copia(directoriocambio, dir);
    return 0;
}

int Menu2OpDisco(C_ParamBotones*) {
    if (!m_pEntorno) return 0;
    m_pEntorno->ChangeMenu(C_EntornoTracker::kPaginaOpDisk);
    // The call above may just as well have closed the page, and then the plug-in pages are left as
    // they are.
    if (m_pEntorno->EsVisible(C_EntornoTracker::kPaginaOpDisk)) {
        if (modoactivoopdisc == kModoEfecto && m_pEntorno->EsVisible(kPaginaSynth)) m_pEntorno->ShowMenu(kPaginaMultiFX);
        if (modoactivoopdisc == kModoSynth && m_pEntorno->EsVisible(kPaginaMultiFX)) m_pEntorno->ShowMenu(kPaginaSynth);
    }
    return 0;
}

int CambiaModoVerTodo(C_ParamBotones*) {
    // DrawGra notices the difference from ultimomodovertodo and lists again.
    modovertodo = !modovertodo;
    return 0;
}

int CambiaDirectorioAnterior(C_ParamBotones*) {
    Copia(directoriocambio, "..");
    directoriocambiado = true;
    return 0;
}

int CambiaDirectorio(C_ParamBotones* p) {
    // The row text ListaGigante put there. It is copied, because the next DrawGra rebuilds the
    // rows.
    const char* texto = p ? p->usuario.puntero : nullptr;
    if (!texto || !texto[0]) return 0;
    Copia(directoriocambio, texto[0] == '\\' ? texto + 1 : texto);
    directoriocambiado = true;
    return 0;
}

int CambiaUnidad(C_ParamBotones* p) {
    if (!p || p->palabra2 < 0 || p->palabra2 >= kNumUnidades) return 0;
    const char letra = static_cast<char>(p->palabra1);
    const char raiz[3] = {letra, ':', '\0'};
    Copia(directoriocambio, raiz);
    directoriocambiado = true;
    const int modo = IndiceModo();
    UnidadModoActivoOpDisc[modo] = p->palabra2;
    const char* recordado = Directorios[p->palabra2][modo];
    // Starts from the bare drive ("D:") and prefers the remembered folder only if it is on that
    // drive. Slot D may still hold the constructor's "C:\..." path, which would lead back to C.
    if (std::toupper(static_cast<unsigned char>(recordado[0])) == std::toupper(static_cast<unsigned char>(letra)))
        Copia(directoriocambio, recordado);
    return 0;
}

int CambiaDesplUD(C_ParamBotones* p) {
    if (!p) return 0;
    if (p->palabra1 == 0) {
        if (desplud > 0) --desplud;
    } else if (desplud < kNumUnidades - 1) {
        ++desplud;
    }
    return 0;
}

int SubeNombresOpDisco(C_ParamBotones*) {
    if (desplvopdisc > 0) --desplvopdisc;
    return 0;
}

int BajaNombresOpDisco(C_ParamBotones* p) {
    // Word 0 is the limit DrawGra worked out for this listing.
    if (p && desplvopdisc < p->palabra1) ++desplvopdisc;
    return 0;
}

int CambiaDesplOpDisc(C_ParamBotones* p) {
    const int n = Filas() - kFilasOpDisc;
    // Turns the bar's position into a first row: 0.5 with 20 rows to scroll gives 10. With nothing
    // to scroll, the call is ignored.
    if (p && n > 0) desplvopdisc = std::clamp(static_cast<int>(p->fy * static_cast<float>(n)), 0, n);
    return 0;
}

int ListaGigante(C_ParamBotones* p) {
    if (!p) return 0;
    const bool pulsado = p->izquierdopulsado != 0;
    // A quick click is released before the held repeat ever calls: its release is the first
    // call of the press, and it picks the row under the pointer itself.
    const bool clicrapido = !pulsado && p->soltado && p->primerframe;
    if (pulsado || clicrapido) {
        // A pointer at 35 gives (35 - 7) / 14 = row 2. Integer division rounds towards zero, so
        // the few pixels above the first row count as row 0 too.
        const int r = (p->yrel - 7) / kAltoFila;
        iNumSelFichero = FilaValida(r) ? r : -1;
    }
    if (!pulsado) {
        // Rows act on release. The selection is cleared before the callback, and the row is tested
        // again because DrawGra may have rebuilt the rows since the press.
        const int r = iNumSelFichero;
        iNumSelFichero = -1;
        if (FilaValida(r)) {
            p->usuario.puntero = pszStrDiskOp[r];
            funcionesDiskOp[r](p);
        }
    }
    // Holding the button at the top edge scrolls up one row per call.
    if (pulsado && p->yrel <= 5 && desplvopdisc > 0) --desplvopdisc;
    return 0;
}

int ListaGiganteFuera(C_ParamBotones* p, int, int y, C_PosBoton*) {
    // Leaving the list drops the selection, so a release outside picks nothing. While the button
    // is held, a pointer below or above the list scrolls it.
    iNumSelFichero = -1;
    if (!p || !p->izquierdopulsado) return 0;
    if (y >= 243 && desplvopdisc < p->palabra1) ++desplvopdisc;
    if (y <= 5 && desplvopdisc > 0) --desplvopdisc;
    return 0;
}

int CargaCancion(C_ParamBotones*) { return 0; }

namespace {

int PideCarga(C_ParamBotones* p, int tipo) {
    const char* texto = p ? p->usuario.puntero : nullptr;
    if (!texto || !texto[0] || !m_pEditor) return 0;
    // Copied now, because the load runs later and the row buffer will have been reused by then.
    Copia(nombrecarga, texto);
    tipocarga = tipo;
    m_pEditor->PonCargaPendiente(true);
    return 0;
}

}  // namespace

// The numbers passed here and below are the cases of CargaPendiente; change them on both sides.
int CargaNuevaCancion(C_ParamBotones* p) { return PideCarga(p, 1); }
int CargaNuevoSample(C_ParamBotones* p) { return PideCarga(p, 2); }
int CargaNuevoSynth(C_ParamBotones* p) { return PideCarga(p, 3); }
int CargaNuevoFX(C_ParamBotones* p) { return PideCarga(p, 4); }
int CargaNuevoVisualFX(C_ParamBotones* p) { return PideCarga(p, 5); }
int CargaNuevoGame(C_ParamBotones* p) { return PideCarga(p, 6); }
int CargaNuevoSkin(C_ParamBotones* p) { return PideCarga(p, 7); }
int CargaNuevoInstrumento(C_ParamBotones* p) { return PideCarga(p, 8); }
int CargaNuevoDemoSystem(C_ParamBotones* p) { return PideCarga(p, 10); }

// ---------------------------------------------------------------------------------------------
// Saving

int DialogoGrabaCancion(C_ParamBotones*) {
    // Only prepares and opens the song dialog; GrabaCancion settles the name and the save.
    PreparaAlerta(3, 0, 0, nullptr, MenuExit, MenuExit);
    MenuExit(nullptr);
    return 0;
}

int GrabaCancion(C_ParamBotones*) {
    tipograba = 1;
    char* buffer = BufferNombre(kModoModulo);
    if (!buffer) return 0;
    // The default's extension doesn't decide the format: it is cut off below like a typed one.
    if (!buffer[0]) Copia(buffer, C_Editor::kLargoNombre, "noname.vqm");
    // The extension goes: the last '.' of the file name, not a '.' of its folders ("../up/tune").
    if (char* punto = std::strrchr(NombreFinal(buffer), '.')) *punto = '\0';
    // A name such as ".xm" is empty once cut. With format 0, "tune.xm" ends as "tune.vqm" and
    // ".xm" as "noname.vqm".
    if (!NombreFinal(buffer)[0]) AnyadeExtension(buffer, C_Editor::kLargoNombre, "noname");
    const int formato = g_iTypeSave >= 0 && g_iTypeSave <= 4 ? g_iTypeSave : 0;
    AnyadeExtension(buffer, C_Editor::kLargoNombre, kExtensionesCancion[formato]);
    Copia(nombregraba, buffer);
    CompruebaSobrescribir();
    return 0;
}

int GrabaInstrumento(C_ParamBotones*) {
    tipograba = 2;
    char* buffer = BufferNombre(kModoInstrumento);
    if (!buffer) return 0;
    PreparaNombre(buffer, "noname.vqi", ".vqi");
    CompruebaSobrescribir();
    return 0;
}

int GrabaSample(C_ParamBotones*) {
    tipograba = 3;
    char* buffer = BufferNombre(kModoSample);
    if (!buffer) return 0;
    PreparaNombre(buffer, "noname.wav", ".wav");
    CompruebaSobrescribir();
    return 0;
}

int ConfirmarGrabar(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PonGrabaPendiente(true);
    MenuExit(nullptr);
    return 0;
}

// Writes what the save buttons prepared, using the song, instrument and sample current at this
// moment, not those when the button was pressed.
void GrabarDatos() {
    if (tipograba < 1 || tipograba > 3) return;
    C_Cancion* cancion = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
    const int ins = m_pEditor ? m_pEditor->DameInstrActual() : 0;
    C_Instrumento* instrumento =
        cancion && ins >= 1 && ins <= kMaxInstrumentos ? cancion->DameInstrumento(ins - 1) : nullptr;
    // Savers write a temporary file and rename it over the old one only when it is complete, so
    // a failure keeps the old file; it is still reported.
    const char* fallo = nullptr;
    // Lives outside the switch because the saver that owns the error text is gone at the end of
    // its case, while the message is shown after it.
    char textofallo[256] = {};
    switch (tipograba) {
        case 2:
            if (instrumento && CM3Saver().SaveOnlyInstrument(nombregraba, instrumento) != 0)
                fallo = "The instrument could not be saved";
            break;
        case 1: {
            if (!m_pSndPlayer) break;
            const int formato = g_iTypeSave >= 0 && g_iTypeSave <= 4 ? g_iTypeSave : 0;
            CSaverSongWAV::TData wav;
            wav.rate = static_cast<uint32_t>(m_iWAVSampleRate);
            wav.bits = static_cast<uint32_t>(m_iWAVBitsPerSamples);
            // The mixer engine is off only while the song is written, and back on before the
            // result is looked at, so a failed save restores it too.
            m_pSndPlayer->SetMixerEngine(false);
            C_SaverMods saver;
            const int r = saver.Save(nombregraba, kFormatosCancion[formato], cancion,
                                     kFormatosCancion[formato] == GRABA_WAV ? &wav : nullptr);
            m_pSndPlayer->SetMixerEngine(true);
            if (r != 0) {
                Copia(textofallo, saver.DameError()[0] ? saver.DameError() : "The song could not be saved");
                fallo = textofallo;
            }
            break;
        }
        case 3: {
            // A non-null instrument implies an edit model: without one `ins` is 0 and no
            // instrument is looked up.
            C_Sample* sample = instrumento ? instrumento->DameSample(m_pEditor->DameSampleActual()) : nullptr;
            if (sample && sample->DameMuestra() && CSampleSaver().Save(nombregraba, sample) != 0)
                fallo = "The sample could not be saved";
            break;
        }
        default: break;
    }
    // Set after a failure as well as a success, so the next draw lists what is really in the
    // folder.
    directoriocambiado = true;
    if (fallo) MuestraMensaje(fallo);
}

void MuestraMensajeDisco(const char* texto) { MuestraMensaje(texto ? texto : ""); }
