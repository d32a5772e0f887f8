// The disk page: browsing one directory per kind of file, changing directory and drive, loading
// the clicked file, and saving the song, the current instrument or the current sample under the
// name in the page's file-name field.
//
// Loading and saving never run while the frame is drawn: a file row or the save button only marks
// the work pending, and the main loop calls CreaThread or GrabarDatos after the frame has been
// presented. A loaded object goes to the edit model as a pending object, swapped in at the start
// of the next frame.
#pragma once

#include <cstdint>
#include <vector>

#include "pages/fondo.h"
#include "shell/botones.h"

class CEnvMenuOpDisk : public CEnvMenuFondo {
public:
    CEnvMenuOpDisk();
    ~CEnvMenuOpDisk() override;
    CEnvMenuOpDisk(const CEnvMenuOpDisk&) = delete;
    CEnvMenuOpDisk& operator=(const CEnvMenuOpDisk&) = delete;

    void Init() override;
    void DrawFon() override;
    void DrawGra() override;
    void DrawTex() override {}
};

// A list of names with a 32-bit value each (a file's size), kept in the order they were added
// and, after OrdenaPorNombre, readable by row in name order.
struct C_NodoListaStrings {
    char* texto = nullptr;
    uint32_t valor = 7;
    C_NodoListaStrings* siguiente = nullptr;
};

class C_ListaStrings {
public:
    C_ListaStrings() = default;
    ~C_ListaStrings() { Vacia(); }
    C_ListaStrings(const C_ListaStrings&) = delete;
    C_ListaStrings& operator=(const C_ListaStrings&) = delete;

    // Appends a copy of the text; a null text is ignored.
    void Anyade(const char* texto, uint32_t valor);
    void Vacia();
    void OrdenaPorNombre();
    int DameNum() const { return num; }
    // Row i (in name order once sorted); null outside 0..count - 1.
    const C_NodoListaStrings* DameNodo(int i) const;
    const char* DameTexto(int i) const;

private:
    C_NodoListaStrings* primero = nullptr;
    C_NodoListaStrings* ultimo = nullptr;
    int num = 0;
    std::vector<C_NodoListaStrings*> filas;
};

// Orders two list nodes (pointers to C_NodoListaStrings pointers) by text, ignoring case.
int comparaNodosListaStrings(const void* a, const void* b);

// ---- Browser state ------------------------------------------------------------------------
constexpr int kNumUnidades = 32;
constexpr int kNumModosOpDisc = 12;
constexpr int kLargoDirOpDisc = 512;
constexpr int kFilasOpDisc = 17;
// A row holds "\" and a name of at most 259 characters.
constexpr int kLargoFilaOpDisc = 264;

// Modes: 0 module, 1 instrument, 2 sample, 3 synth, 4 effect, 5 visual effect, 6 game, 7 skin,
// 10 demo system.
extern int modoactivoopdisc;
extern int ultimomodoactivoopdisc;
extern bool ultimomodovertodo;
extern bool modovertodo;
extern char Directorios[kNumUnidades][kNumModosOpDisc][kLargoDirOpDisc];
extern int UnidadModoActivoOpDisc[kNumModosOpDisc];
extern char directoriocambio[kLargoDirOpDisc];
extern bool directoriocambiado;
extern char directorio[2560];
extern C_ListaStrings* m_pListadir;
extern C_ListaStrings* m_pListafich;
extern int desplvopdisc;
extern int iNumSelFichero;
// What each visible row does when it is released, and its text (copies, so a new listing
// between frames cannot leave a row pointing at freed names).
extern FuncBoton funcionesDiskOp[kFilasOpDisc];
extern char pszStrDiskOp[kFilasOpDisc][kLargoFilaOpDisc];
extern int desplud;
// What to load: 1 song, 2 sample, 3 synth, 4 effect, 5 visual effect, 6 game, 7 skin,
// 8 instrument, 10 demo system.
extern int tipocarga;
extern bool cargando;
extern bool listaficheros;

// The file the disk pages are loading or saving, shown under the loading and saving notices.
constexpr int kLargoNombreDisco = 1024;
extern char nombrecarga[kLargoNombreDisco];
extern char nombregraba[kLargoNombreDisco];

// What the pending save writes: 1 song, 2 instrument, 3 sample; 0 nothing.
extern int tipograba;
// Song save settings, chosen in the save dialog: format (0 native, 1 XM, 2 MOD, 3 MID, 4 WAV;
// starts 0) and the WAV render's sample rate (starts 44100) and bits per sample (starts 16).
extern int g_iTypeSave;
extern int m_iWAVSampleRate;
extern int m_iWAVBitsPerSamples;

// ---- Listing and loading ------------------------------------------------------------------
// Lists the directory again when something changed it, then performs a pending load.
// Shows a text in a one-button message, as a failed load or save does.
void MuestraMensajeDisco(const char* texto);
void ThreadFicheros();
// Runs ThreadFicheros; the main loop calls it after the frame when a load is pending.
void CreaThread();

// ---- Callbacks ----------------------------------------------------------------------------
int CambiaModoActivoOpDisc(C_ParamBotones* params);
int Menu2OpDisco(C_ParamBotones* params);
int CambiaModoVerTodo(C_ParamBotones* params);
int CambiaDirectorioAnterior(C_ParamBotones* params);
int CambiaDirectorio(C_ParamBotones* params);
int CambiaUnidad(C_ParamBotones* params);
int CambiaDesplUD(C_ParamBotones* params);
int SubeNombresOpDisco(C_ParamBotones* params);
int BajaNombresOpDisco(C_ParamBotones* params);
int CambiaDesplOpDisc(C_ParamBotones* params);
int ListaGigante(C_ParamBotones* params);
int ListaGiganteFuera(C_ParamBotones* params, int x, int y, C_PosBoton* pos);
int CargaCancion(C_ParamBotones* params);
int CargaNuevaCancion(C_ParamBotones* params);
int CargaNuevoSample(C_ParamBotones* params);
int CargaNuevoSynth(C_ParamBotones* params);
int CargaNuevoFX(C_ParamBotones* params);
int CargaNuevoVisualFX(C_ParamBotones* params);
int CargaNuevoGame(C_ParamBotones* params);
int CargaNuevoSkin(C_ParamBotones* params);
int CargaNuevoInstrumento(C_ParamBotones* params);
int CargaNuevoDemoSystem(C_ParamBotones* params);

// ---- Saving -------------------------------------------------------------------------------
// "  Save" in module mode: opens the song save dialog.
int DialogoGrabaCancion(C_ParamBotones* params);
// Save button of the song save dialog: builds the song's file name in the chosen format, asks
// before overwriting an existing file, and marks the save pending.
int GrabaCancion(C_ParamBotones* params);
// "  Save" in instrument and sample mode: the same for the current instrument and sample.
int GrabaInstrumento(C_ParamBotones* params);
int GrabaSample(C_ParamBotones* params);
// "Yes" of the overwrite question.
int ConfirmarGrabar(C_ParamBotones* params);
// Performs the pending save; the main loop calls it after the frame is presented.
void GrabarDatos();
