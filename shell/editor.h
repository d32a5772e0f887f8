// The edit model: what the user is working on (cursor, visible channels, selection, clipboards,
// record state, current instrument, sample, synth and effect), the operations that change the
// song at the cursor, the objects the disk worker hands over between frames, and the envelope
// memories and command/volume macros kept in "Env.cfg".
//
// Most working values exist twice: commands write the pending value at any time, Actualiza copies
// it into the frame value once per frame before anything is drawn, and the Dame accessors read
// the frame value so that every page sees the same state during a frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/patron.h"
#include "engine/sample.h"
#include "plugins/vis/visualfx.h"
#include "shell/editorplugin.h"

class CSuperFile;

class CEffect;
class CSynth;

// The key state handed to games: GetKey reads the input device's key-state array, which only the
// Windows build fills. It crosses the library boundary: its one operation is the only slot.
class CGameKeys2 final : public CGameKeys {
public:
    bool GetKey(int tecla) override;
};
// Scan code in the key-state array of game key 1..20; -1 for any other number.
int TeclaJuegoScan(int tecla);

// One command/volume macro: what the keyboard writes into the cell under the cursor.
struct TMacroCmdVol {
    uint16_t efecto = 0;
    uint16_t parametro = 0;
    uint16_t volumen = 0;
};

class C_Editor {
public:
    static constexpr int kMemoriasPorTipo = 8;
    static constexpr int kNumMacros = 10;
    static constexpr int kTamEnvCfg = 1852;
    static constexpr int kTamMemoriaEnv = 56;
    static constexpr int kTamMacro = 6;
    static constexpr const char* kNombreEnvCfg = "Env.cfg";
    static constexpr int kMaxMensajesLoader = 20;
    static constexpr int kLargoNombre = 256;
    // Pattern view geometry: rows are 13 pixels high and the cursor row is the 13th.
    static constexpr int kAltoFila = 13;
    static constexpr int kFilaCursorY = 169;
    static constexpr int kXPrimerCanal = 15;

    // Screen-side services. The screen environment sets them when it starts; a null hook is
    // skipped, so the edit model works (and is tested) without a screen.
    // Reads the skin colours again after a skin change.
    static void (*alCambiarSkin)();
    // Shows and opens the alert dialog with the text (type 1, bitmaps 25 and 26, "yes" =
    // ShowNextLoaderModsError, "no" = close).
    static void (*alAbrirAlerta)(const char* texto);
    // Closes the open menu or dialog.
    static void (*alCerrarMenu)();
    // The disk page's mode (1 instrument, 2 sample, 3 synth) while both the disk page and the
    // mixer page are visible; 0 otherwise.
    static int (*modoDiscoConMixer)();
    // The pixel x of the cursor cell in the pattern view for the keyboard selection: `visibles`
    // is the view's channel count, `canalenvista` the channel's place right of the first visible
    // one (0 .. visibles - 1). The pattern page owns that geometry; while no one has set the
    // hook the model's own (XCanalEnVista) stands in.
    static int (*xCeldaCursorVista)(int visibles, int canalenvista);

    C_Editor();
    ~C_Editor();
    C_Editor(const C_Editor&) = delete;
    C_Editor& operator=(const C_Editor&) = delete;

    // ---- Frame step -------------------------------------------------------------------------
    void Actualiza(int param);

    // ---- Cursor and visible channels (live values) ------------------------------------------
    void MueveArribaLineaInterno();
    void MueveArribaLineas(int n);
    void MueveArribaLineaClip();
    void MueveArribaLineasClip(int n);
    void MueveAbajoLineaInterno();
    void MueveAbajoLineas(int n);
    void MueveAbajoLineaClip();
    void MueveAbajoLineasClip(int n);
    void MuevePatALinea(int n);
    void MueveDerechaCursor();
    void MueveIzquierdaCursor();
    void MueveDerechaCanal();
    void MueveIzquierdaCanal(bool alInicio);
    void PonCanalActual(int n);
    int DameCanalActual() const { return canalframe; }
    int DameColumnaCanalActual() const { return columnaframe; }
    unsigned short DameLineaActual() const { return lineaframe; }
    C_Patron* DamePatronActual() const { return patronframe; }
    int DameNumPatronActual() const { return numpatronframe; }
    int DamePosActualOrdenPats() const { return posordenframe; }
    // Live cursor (what the next frame will show).
    int DameCanalCursor() const { return canal; }
    int DameColumnaCursor() const { return columna; }
    void AumentaPrimerCanalVisible();
    void DecrementaPrimerCanalVisible();
    void PonPrimerCanalVisible(int n);
    int DamePrimerCanalVisible() const { return primercanalframe; }
    int DameNumCanalesVisibles() const { return ochocanales ? 8 : numcanalesvisframe; }
    void PonNumCanalesVisibles(int n);
    void PonPatternMode(int n) { patternmode = n; }
    int DamePatternMode() const { return patternmodeframe; }
    void PonConfigState(int n) { configstate = n; }
    int DameConfigState() const { return configstateframe; }
    int DameVolColVisible() const { return volcolvisibleframe; }
    int DarRow(int x) const;
    int DarLine(int y) const;
    // Inverse of DarRow: the left pixel of a channel in the pattern view (frame geometry).
    int XCanalEnVista(int canal) const;
    // Where the keyboard selection puts a channel's cell: the pattern page's geometry through
    // xCeldaCursorVista, else XCanalEnVista. The channel is kept inside the frame view.
    int XCeldaCursor(int canal) const;
    // The pattern extension page shows 8 channels while it is up.
    void PonOchoCanales(bool on) { ochocanales = on; }
    bool DameOchoCanales() const { return ochocanales; }
    void PonModoNumLinea(int n) { modonumlinea = n; }
    int DameModoNumLinea() const { return modonumlineaframe; }
    void PonSaltoEdicion(int n);
    int DameSaltoEdicion() const { return saltoedicion; }
    // Key repeats counted by the dispatcher; Actualiza applies them.
    void AnyadeLineasArriba(int n);
    void AnyadeLineasAbajo(int n);

    // ---- Selection and clipboards -----------------------------------------------------------
    void SeleccionStart(int x, int y);
    void SeleccionEnd(int x, int y, bool scroll);
    void DeSeleccion() { seleccionvalida = false; }
    // Keyboard selection: start at the cursor, or extend to it, at the next frame.
    void PideSeleccionInicio() { pideselinicio = true; }
    void PideSeleccionExtiende() { pideselextiende = true; }
    bool DameSeleccionValida() const { return seleccionvalidaframe; }
    // Frame selection corners in cells, in the order they were set.
    void DameSeleccionCeldas(int& canal0, int& linea0, int& canal1, int& linea1) const;
    void DameSeleccionPixels(int& x0, int& y0, int& x1, int& y1) const;
    void CortaPistaActual();
    void CopiaPistaActual();
    void PegaPistaActual();
    void CortaPatronActual();
    void CopiaPatronActual();
    void PegaPatronActual();
    void CortaSeleccionActual();
    void CopiaSeleccionActual();
    void PegaSeleccionActual();
    const C_Patron* DameBloque() const { return bloque; }
    int DameAnchoBloque() const { return anchobloque; }
    int DameAltoBloque() const { return altobloque; }
    const C_Canal* DamePistaClip() const { return pistaclip; }
    const C_Patron* DamePatronClip() const { return patronclip; }

    // ---- Line shifting, channels and order list ---------------------------------------------
    void CorreCanalLineaAbajo();
    void CorreCanalLineaArriba();
    void CorreTodosCanalesLineaAbajo();
    void CorreTodosCanalesArriba();
    void AnyadeCanal();
    void BorraCanal();
    void InsertaPatronPosActual();
    void EliminaPatronPosActual();
    void PasaPatronSiguiente();
    void PasaPatronAnterior();
    void PasaPatronOrdenSiguiente();
    void PasaPatronOrdenAnterior();
    void PonPatronOrden(int n);
    void PonPosActualOrdenPats(int n);

    // ---- Transport and record state ---------------------------------------------------------
    void PlayCancion();
    void PlayCancionFromPos();
    void RecCancion();
    void PlayPatron();
    void PlayPatronFromPos();
    void RecPatron();
    void StopCancion();
    void StopOrRecCancion();
    void CambiaEstadoRec() { estadorec = !estadorec; }
    int DameEstadoRec() const { return estadorecframe; }
    // The live record state (what the next frame will show).
    bool DameEstadoRecPendiente() const { return estadorec; }

    // ---- Cell writes ------------------------------------------------------------------------
    int GrabaNotaActInsPosActual(int nota, bool canalesrec, int& lineaout, bool desdeMIDI);
    void GrabaNotaPosActual(int nota);
    void GrabaInstrPosActual(int n);
    void GrabaEfectoPosActual(int n);
    void GrabaParmEfPosActual(int n);
    void GrabaVolPosActual(int volumen, int canal = -1, int linea = -1);
    void CreaPatronActualSiVacio(C_Patron** patron);
    uint16_t DameInstrPosActual() const { return instrposactual; }
    uint16_t DameVolPosActual() const { return volposactual; }
    uint16_t DameEfectoPosActual() const { return efectoposactual; }
    uint16_t DameParmEfPosActual() const { return parmefposactual; }

    // ---- Record channels --------------------------------------------------------------------
    void SetRecChannel(int canal, bool on);
    bool DameRecChannel(int canal) const;
    bool EsValidoCanalParaRec(int canal) const;
    int GetActualRecChannel();
    void AseguraActualRecChannel();
    void FindNEWRecChannel();

    // ---- Current objects and banks ----------------------------------------------------------
    void PonSubInstrActual(int n);
    void PonSubSynthActual(int n);
    void PonSubFXActual(int n);
    void PonSubInstrOrigActual(int n);
    void PonBancoInstrActual(int b);
    void PonBancoSynthActual(int b);
    void PonBancoFXActual(int b);
    void PonSampleActual(int n);
    void PonSampleOrigActual(int n);
    int DameInstrActual() const { return instractualframe; }
    int DameSynthActual() const { return synthactualframe; }
    int DameSampleActual() const { return sampleactualframe; }
    int DameInstrOrigActual() const { return instrorigframe; }
    int DameSampleOrigActual() const { return sampleorigframe; }
    int DameBancoInstrActual() const { return bancoinstrframe; }
    int DameBancoSynthActual() const { return bancosynthframe; }
    int DameBancoFXActual() const { return bancofxframe; }
    int DameSubInstrActual() const { return subinstr; }
    int DameSubSynthActual() const { return subsynth; }
    int DameSubFXActual() const { return subfx; }
    int DameActualEffect() const { return efectoactualframe - 1; }
    int DameInstrActualFrameActual() const { return instractual; }
    void ActivaDesactivaSolo() { solo = !solo; }
    void ActivaDesactivaSoloChan() { solochan = !solochan; }
    bool DameSolo() const { return soloframe; }
    bool DameSoloChan() const { return solochanframe; }
    void EliminaInstrumentoActual() { pideborrarinstr = true; }
    void EliminaSampleActual() { pideborrarsample = true; }
    // Synth mode: the mixer strips and the instrument list show synths instead of instruments.
    void PonModoSynth(bool on) { modosynth = on; }
    bool DameModoSynth() const { return modosynth; }

    // ---- Effect and synth parameters --------------------------------------------------------
    void AumentaParamEffect(int i);
    void DecrementaParamEffect(int i);
    void AumentaParamSynth(int i);
    void DecrementaParamSynth(int i);
    void PonParamEffect(int i, float v);
    void PonParamSynth(int i, float v);
    float DameParamEffect(int i);
    float DameParamSynth(int i);
    void AumentaActualParamEffect();
    void AumentaActualParamSynth();
    void DecrementaActualParamEffect();
    void DecrementaActualParamSynth();
    void PonActualParamEffect(int n) { paramefecto = n; }
    void PonActualParamSynth(int n) { paramsynth = n; }
    int DameActualParamEffect() const { return paramefectoframe; }
    int DameActualParamSynth() const { return paramsynthframe; }

    // ---- Hand-over of loaded objects --------------------------------------------------------
    // Every one takes ownership; a second object of the same kind before the next frame frees
    // the first.
    void SetSongNEW(C_Cancion* cancion, const char* nombre, bool nuevosChunks);
    void SetInstrumentNEW(int slot, C_Instrumento* instrumento, const char* nombre);
    void SetSampleNEW(int slotinstr, int slotsample, C_Sample* sample, const char* nombre);
    void SetSynthNEW(int slot, CSynth* synth);
    void SetFXNEW(int slot, CEffect* efecto);
    void DeleteAllFX() { pideborrartodosfx = true; }
    bool HayObjetosPendientes() const;
    // Makes the pack the skin and remembers its name in the configuration; 1 (with a message)
    // for a name the configuration file could not hold.
    int LoadSkin(const char* nombre);
    // 0 = loaded and current, 1 = failed. A build without library loading (the SDL one) loads
    // nothing and answers 0.
    int LoadVisualFX(const char* ruta);
    int LoadGame(const char* ruta);
    // Makes the object current and shows it on its page (null: none). The old one is dropped
    // as it is: its library owns it.
    void PonVisualFX(CVisualFX* v);
    void PonGame(CGame* g);
    CVisualFX* DameVisualFX() const { return visualfx; }
    CGame* DameGame() const { return game; }
    // How libraries are loaded; null loads nothing. The Windows build sets them.
    static int (*cargaVisualFX)(const char* ruta, CVisualFX*& actual);
    static int (*cargaGame)(const char* ruta, CGame*& actual);

    // The plug-in editor window: opened on the first frame of an editing period for the current
    // effect or synth, idled every frame, closed when Escape or the window asks.
    void BloqueaEdit(void* padre);
    void BloqueaIdle();
    void BloqueaCloseEdit();
    void RepintaEditorPlugin();
    // Closes an open editor and ends the editing period (before its object goes away).
    void CierraEditorPlugin();
    const CEditorPlugin& DameEditorPlugin() const { return editorplugin; }
    // The platform's editor window; empty hooks (the SDL build) make the three operations above
    // do nothing.
    static TVentanaEditPlugin ventanaEditPlugin;
    static int ShowNextLoaderModsError(void* params);
    const char* DameNombreUltimaCancion() const { return ultimacancion; }
    const char* DameNombreUltimoInstrumento() const { return ultimoinstrumento; }
    const char* DameNombreUltimoSample() const { return ultimosample; }

    // ---- Shell state ------------------------------------------------------------------------
    C_Cancion* DameCancion() const { return cancionframe; }
    void PonSalir(bool on) { salir = on; }
    bool DameSalir() const { return salir; }
    void PonAlertaAbierta(int n) { alertaabierta = n; }
    int DameAlertaAbierta() const { return alertaabierta; }
    void PonEditorPluginAbierto(bool on) { editorpluginabierto = on; }
    bool DameEditorPluginAbierto() const { return editorpluginabierto; }
    // Which plug-in the editor window is for while it is open: kPluginEfecto (the current effect
    // slot) or kPluginSynth (the current synth).
    static constexpr int kPluginEfecto = 0;
    static constexpr int kPluginSynth = 1;
    void PonTipoEditorPlugin(int tipo) { tipoeditorplugin = tipo; }
    int DameTipoEditorPlugin() const { return tipoeditorplugin; }
    void PonRatonSoftware(int n) { ratonsoftware = n; }
    int DameRatonSoftware() const { return ratonsoftware; }
    void PonCargaPendiente(bool on) { cargapendiente = on; }
    bool DameCargaPendiente() const { return cargapendiente; }
    void PonGrabaPendiente(bool on) { grabapendiente = on; }
    bool DameGrabaPendiente() const { return grabapendiente; }
    void PonMarcaJuego(bool on) { marcajuego = on; }
    bool DameMarcaJuego() const { return marcajuego; }
    void PonMidiOutDevice(int n) { midiout = n; }
    int DameMidiOutDevice() const { return midioutframe; }
    void PonMidiInDevice(int n) { midiin = n; }
    int DameMidiInDevice() const { return midiinframe; }
    CGameKeys2* DameGameKeys() { return gamekeys; }

    // The exit request (public: the main loop and the exit page read and write it).
    bool salir = false;

    // ---- Envelope memories and command/volume macros ----------------------------------------
    // Applies the loaded configuration to the sound engine and the pattern view, then reads
    // "Env.cfg" from the current directory.
    void ConfigLoad();
    // false when the file could not be opened (the stores keep what they held).
    bool CargarEnvMemorias();
    // false when the file could not be written (the old file then stays as it was).
    bool SalvarEnvMemorias();
    // Memory n (0..7) of an envelope kind (ENV_VOLUMEN .. ENV_Q); null outside those ranges.
    C_Enveloppe* DameMemoriaEnv(int tipo, int n);
    // Stores a copy of the envelope; refused (false) for a kind or number out of range.
    bool PonMemoriaEnv(int tipo, int n, const C_Enveloppe& env);
    // The envelope point of each kind (ENV_VOLUMEN .. ENV_Q) that was clicked last: the envelope
    // editor adds after it, deletes it and draws it highlighted. Outside the kinds the answer is
    // 0 and a store is ignored.
    int DamePuntoSeleccionadoEnv(int tipo) const;
    void PonPuntoSeleccionadoEnv(int tipo, int punto);
    // Macro n (0..9); null outside.
    const TMacroCmdVol* DameMacro(int n) const;
    bool PonMacro(int n, uint16_t efecto, uint16_t parametro, uint16_t volumen);
    // The stores in the layout of "Env.cfg", and the reverse (a short buffer fills the stores
    // in file order as far as it reaches).
    void SerializaEnvMemorias(uint8_t* datos) const;
    void DeserializaEnvMemorias(const uint8_t* datos, size_t tam);

private:
    void CopiaAFrame();
    void ActualizaCursorFrame();
    void AplicaSoloCanal();
    void SwapPendientes();
    // Frees the current visual effect and game and lets go of them.
    void DejaLibrerias();
    void LimitaVista();
    void MueveColumnaDerecha();
    void MueveColumnaIzquierda();
    void CorreLineaAbajo(int pista, int linea);
    void CorreLineaArriba(int pista, int desde);
    void CopiaSeleccion(bool cortar);
    int FilasPatronLive();
    int CanalesCancion() const;
    void LiberaPendientes();
    static void RepasaMemoria(C_Enveloppe* env);

    // Record state.
    bool estadorec = false;
    // Banks and positions within them.
    int bancoinstr = 0, bancosynth = 0, bancofx = 0;
    int subinstr = 1, subsynth = 1, subfx = 1;
    // Current objects (1-based instrument, synth and effect slot).
    int instractual = 1, synthactual = 1, efectoactual = 1, instrorig = 1;
    int sampleactual = 0, sampleorig = 0;
    bool solo = false, solochan = false;
    int paramefecto = 0;
    // Cell under the cursor, frame values.
    uint16_t instrposactual = 0, efectoposactual = 0, parmefposactual = 0, volposactual = 0;
    // Frame values.
    int sampleactualframe = 0, sampleorigframe = 0;
    bool soloframe = false, solochanframe = false, solochananterior = false;
    int bancoinstrframe = 0, bancosynthframe = 0, bancofxframe = 0;
    int paramefectoframe = 0, paramsynthframe = 0;
    int paramsynth = 0;
    int instractualframe = 1, synthactualframe = 1, efectoactualframe = 1, instrorigframe = 1;
    int canalframe = 0, columnaframe = 0, estadorecframe = 0;
    // Live cursor and view.
    int canal = 0, columna = 0, primercanal = 0, numcanalesvis = 16;
    int numcanalesvisframe = 16, primercanalframe = 0;
    // Clipboards.
    C_Patron* patronclip = nullptr;
    C_Canal* pistaclip = nullptr;
    C_Cancion* cancionframe = nullptr;

    // Pending objects and requests.
    C_Cancion* cancionpendiente = nullptr;
    char* nombrecancionpendiente = nullptr;
    bool nuevoschunks = false;
    C_Instrumento* instrpendiente = nullptr;
    int slotinstrpendiente = 0;
    char nombreinstrpendiente[kLargoNombre] = {};
    C_Sample* samplependiente = nullptr;
    int slotinstrsample = 0, slotsample = 0;
    char nombresamplependiente[kLargoNombre] = {};
    CSynth* synthpendiente = nullptr;
    int slotsynthpendiente = 0;
    bool pidequitarsynth = false;
    CEffect* efectopendiente = nullptr;
    int slotefectopendiente = 0;
    // A skin the disk page loaded: opened, and swapped in at the start of the next frame, when
    // no surface id of the old skin is held by anything drawing.
    CSuperFile* skinpendiente = nullptr;
    char nombreskinpendiente[1024] = {};
    void CambiaSkinPendiente();
    bool pidequitarefecto = false;
    bool pideborrartodosfx = false;
    bool pideborrarinstr = false;
    bool pideborrarsample = false;

    int modonumlinea = 0, modonumlineaframe = 0;
    int volcolvisible = 0, volcolvisibleframe = 0;
    int configstate = 0, configstateframe = 0;
    int patternmode = 16, patternmodeframe = 16;
    int lineasarriba = 0, lineasabajo = 0;
    // Selection: pixels, cells (in the order set), valid; pending and frame.
    int selx0 = 0, sely0 = 0, selx1 = 0, sely1 = 0;
    int selx0frame = 0, sely0frame = 0, selx1frame = 0, sely1frame = 0;
    int selcanal0 = 0, sellinea0 = 0, selcanal1 = 0, sellinea1 = 0;
    int selcanal0frame = 0, sellinea0frame = 0, selcanal1frame = 0, sellinea1frame = 0;
    bool seleccionvalida = false, seleccionvalidaframe = false;
    bool pideselinicio = false, pideselextiende = false;
    // Horizontal drag scrolling acts on every 10th SeleccionEnd only.
    int contadorscroll = 10;
    bool ochocanales = false;
    // Record channels.
    bool canalesrec[kMaxCanales] = {};
    int canalrecactual = 0;
    bool modosynth = false;
    bool cargapendiente = false, grabapendiente = false;

    // Envelope memories and macros.
    C_Enveloppe memvol[kMemoriasPorTipo];
    C_Enveloppe mempan[kMemoriasPorTipo];
    C_Enveloppe memcutoff[kMemoriasPorTipo];
    C_Enveloppe memq[kMemoriasPorTipo];
    TMacroCmdVol macros[kNumMacros];
    int puntoseleccionadoenv[ENV_TIPOS] = {};

    CGameKeys2* gamekeys = nullptr;
    CVisualFX* visualfx = nullptr;
    CGame* game = nullptr;
    CEditorPlugin editorplugin{&ventanaEditPlugin};
    bool marcajuego = false;
    int ratonsoftware = 0;
    int midiout = 0, midiin = 0, midioutframe = 0, midiinframe = 0;
    bool editorpluginabierto = false;
    int tipoeditorplugin = kPluginEfecto;
    int alertaabierta = 0;
    char ultimacancion[kLargoNombre] = {};
    char ultimoinstrumento[kLargoNombre] = {};
    char ultimosample[kLargoNombre] = {};
    int saltoedicion = 1;
    unsigned short lineaframe = 0;
    C_Patron* patronframe = nullptr;
    int numpatronframe = 0, posordenframe = 0;
    C_Patron* bloque = nullptr;
    int anchobloque = 0, altobloque = 0;
    // Loader messages: nothing writes them in this build; the song hand-over and the alert
    // callback read them.
    int nummensajesloader = 0;
    char mensajesloader[kMaxMensajesLoader][kLargoNombre] = {};
    int siguientemensajeloader = 0;
};

extern C_Editor* m_pEditor;
