// The screen environment: the 24 pages of the user interface and which of them show in the seven
// screen sections, the 800 x 600 video mode with fonts, skin colours and the skin bitmap cache,
// one frame drawn by asking every visible page to draw itself, the shell's own overlays (alert
// dialog, loading and saving notice, record marks, software pointer) and the opening and closing
// wipes.
#pragma once

#include <cstdint>

#include "shell/botones.h"
#include "shell/skin.h"

class CSuperFile;

// Base of the pages. A page belongs to one screen section and is shown or hidden only through
// the environment's switching rules.
class CEnvMenu {
public:
    CEnvMenu();
    virtual ~CEnvMenu();
    // Draws the background and registers the page's buttons.
    virtual void DrawFon() {}
    // Draws text while the screen is locked.
    virtual void DrawTex() {}
    // Draws graphics and controls; called twice a frame (the blit pass and the pixel pass).
    virtual void DrawGra() {}
    // One-time initialisation, on the first start only.
    virtual void Init() {}

    int section;  // taken from g_section when the page is built
    // Where the page's pressed-look background lies and its skin bitmap, handed to the button
    // toolkit; -1 until the page's DrawFon sets them.
    int xorigen = -1;
    int yorigen = -1;
    int bitmappulsado = -1;
    bool visible = false;
};

class C_EntornoTracker {
public:
    static constexpr int kNumPaginas = 24;
    static constexpr int kNumSecciones = 7;
    // Pages the shell itself refers to.
    enum : int {
        kPaginaPattern = 0,
        kPaginaMenu1 = 1,
        kPaginaMenu2 = 2,
        kPaginaOpDisk = 3,
        kPaginaInfo = 4,
        kPaginaInstrEd = 5,
        kPaginaInstrList = 6,
        kPaginaSampleEd = 7,
        kPaginaOscil = 8,
        kPaginaAbout = 9,
        kPaginaConfig = 10,
        kPaginaAdvEdit = 18,
        kPaginaExit = 22,
    };
    // Size of the software pointer that is drawn.
    static constexpr int kAnchoPuntero = 11;
    static constexpr int kAltoPuntero = 20;
    // The wipes move the picture by ((ms since start) / 20) squared pixels; they also end after
    // this many frames, so a clock that does not advance cannot hold the program in them.
    static constexpr int kMaxFramesEfecto = 2000;

    C_EntornoTracker();
    ~C_EntornoTracker();
    C_EntornoTracker(const C_EntornoTracker&) = delete;
    C_EntornoTracker& operator=(const C_EntornoTracker&) = delete;

    void Init();
    void Uninit(bool mantener);
    void UnInitEmergency();
    void Restart();
    void LoadColors();
    void Dibuja();
    void DrawLoading(const char* texto);
    int LoadBitmap(CSuperFile* pack, const char* nombre);
    void EfectoInicio();
    void EfectoFinal();
    void CreatePianoKeybBitmap();
    void Clear();
    void CargaSampleInicio();

    // The per-frame keyboard step: the queued keys go through the dispatcher, the notes of the
    // selected MIDI input are played, held keys repeat, and the end of a text edit is applied.
    void ActualizaTeclas();
    // Mouse repeat ticks, new-press detection and the button dispatch.
    void ActualizaRaton();

    // ---- Keyboard commands, key repeat, keyboard piano and MIDI input ----------------------
    // One key-repeat tick: every armed counter of a repeating row counts down, and one that has
    // run out sends its key again.
    void ActualizaTeclasXTiempo();
    // One key event; arm is true for events from the queue (they arm the repeat counters), false
    // for repeats.
    void FuncionActualizaTeclas(int key, bool pressed, bool arm);
    // Whether shortcut row `fila` is bound to the key; with modifiers, each of the row's Ctrl,
    // Alt and Shift must equal what is held. Rows outside 0..200 never match.
    bool IsKeybCfgTecla(int key, int fila, bool conModificadores) const;
    // The keyboard piano: the row whose note the key started, or -1.
    int ActualizaTecladoMIDIpc(unsigned long key, bool pressed);
    // Plays (and while recording, writes) one note; velocity 255 is the sample's own volume.
    void PlayTecladoNota(int nota, bool desdeMIDI, unsigned char velocidad);
    void StopTecladoNota(int nota);
    // Keyboard block selection while Alt is held.
    void CursorMovido(bool altPulsado);
    // Command/volume macro n (0..9) into the cell under the cursor, and back.
    void WriteCmdVol(int n);
    void ReadCmdVol(int n);
    // Held modifiers as the repeat counters index them: Ctrl 1 + Shift 2 + Alt 4.
    int DameEstadoModificadores() const { return (ctrl ? 1 : 0) + (shift ? 2 : 0) + (alt ? 4 : 0); }
    bool DameShift() const { return shift; }
    bool DameCtrl() const { return ctrl; }
    bool DameAlt() const { return alt; }
    bool DamePrimerMovimiento() const { return primermovimiento; }
    bool DameDibujaLineas() const { return dibujalineas; }

    // Page switching; an index outside 0..23 does nothing.
    void ShowMenu(int pagina);
    void ChangeMenu(int pagina);
    void ActivaMenu(int pagina);
    // Section layouts; a section outside 1..7 does nothing.
    void ShowSection(int seccion);
    void HideSection(int seccion);
    void HideSectionDown();
    void ShowSectionDown();
    void HideSectionUp();
    void ShowSectionUp();
    void HideSection1Up();
    void HideSection2Up();
    void HideSection3Up();
    void HideSection4Up();
    void ShowSection1Up();
    void ShowSection2Up();
    void ShowSection3Up();
    void ShowSection4Up();

    // Page access; out of range answers null / false.
    CEnvMenu* DamePagina(int pagina) const;
    bool EsVisible(int pagina) const;
    void PonVisible(int pagina, bool visible);
    // Puts another page in place of page `pagina` (taking ownership; it keeps the old page's
    // section and visibility) and destroys the old one. Answers false, deleting nothing, for an
    // index out of range or a null page.
    bool SustituyePagina(int pagina, CEnvMenu* nueva);

    // Set by the platform when Enter or Escape ends the typing into a text field; the next
    // frame's ActualizaTeclas ends the edit.
    void PonFinEdicionTexto(bool v) { finediciontexto = v; }
    bool DameFinEdicionTexto() const { return finediciontexto; }

    int DameProfundidad() const { return profundidad; }
    bool DameFullScreen() const { return fullscreen; }
    // Frames drawn so far: a page tells from it whether it was shown in the previous frame.
    uint32_t DameFramesDibujados() const { return framesdibujados; }
    bool DameForceBlit() const { return forceblit; }
    int DamePasosProgreso() const { return pasosprogreso; }
    int DameBitmapPuntero() const { return bitmappuntero; }
    int DameBitmapCarga() const { return bitmapcarga; }
    int DameBitmapCargaClave() const { return bitmapcargaclave; }
    int DameBitmapProgreso() const { return bitmapprogreso; }
    uint8_t DamePianoNota(int nota) const { return nota >= 0 && nota < 128 ? piano[nota] : 0; }
    uint16_t DamePianoVoz(int nota) const { return nota >= 0 && nota < 128 ? pianovoz[nota] : 0; }
    // Frames the last wipe drew.
    int DameFramesUltimoEfecto() const { return framesultimoefecto; }

private:
    void OcultaGrupo(const int* paginas, int n);
    void MuestraGrupo(const int* paginas, int n);
    void ActualizaSolo();
    // Draws the loading picture slid to x (the environment shows through its left part).
    void DibujaCortina(int x);

    int profundidad = 16;
    bool fullscreen = false;
    uint32_t framesdibujados = 0;
    bool forceblit = false;
    bool primermovimiento = true;
    bool shift = false, ctrl = false, alt = false;
    uint8_t piano[128] = {};
    uint16_t pianovoz[128] = {};
    int bitmappuntero = -1;
    bool finediciontexto = true;
    bool dibujalineas = false;
    uint32_t ultimoticktecla = 0, restotecla = 0;
    uint32_t ultimotickraton = 0, restoraton = 0;
    int bitmapcarga = -1;
    int bitmapcargaclave = -1;
    int pasosprogreso = 0;
    int bitmapprogreso = -1;
    CEnvMenu* paginas[kNumPaginas] = {};

    // Mouse buttons of the previous frame, for the new-press edges.
    bool izquierdoantes = false, derechoantes = false;
    // Instrument solo as last applied.
    bool ultimosolo = true;
    int ultimoinstract = 65535;
    int framesultimoefecto = 0;
    // The two start-sound fields nothing else uses.
    void* samplesinicio[2] = {};
};

extern C_EntornoTracker* m_pEntorno;

// Skin colours as screen pixel values; colpoints is 0x00BBGGRR (red in the low byte).
extern uint32_t colFont1, colFont2, colFont3, collines, colSelection, colpoints;
// Surfaces of the visual-effect page (320 x 240) and the game page (506 x 242).
extern int bitVisual, bitGame;
// Section given to pages under construction.
extern int g_section;
// True until the first Init has finished.
extern bool s_bPrimeraVez;

// The alert dialog shown on the exit page: kind (1 question, 2 zap, 3 song save), background and
// pressed-look skin bitmaps, question text and the callbacks of its buttons and keys.
extern int mensajealertatipo;
extern int mensajealertabitmap;
extern int mensajealertabitmapp;
extern const char* mensajealertastr;
extern FuncBoton MensajeAlertaYes;
extern FuncBoton MensajeAlertaNo;
extern FuncBoton MensajeAlertaGenerico;
// The kind of a message that asks nothing (a load error, a loader's report): its text and one
// "OK" button running MensajeAlertaYes ('Y' and Enter too; 'N' runs MensajeAlertaNo), on skin
// bitmaps 43 and 44 (a skin without them shows it on the question's 25 and 26, "Yes" its button).
constexpr int kAlertaMensaje = 4;
constexpr int kBitmapMensaje = 43;
constexpr int kBitmapMensajePulsado = 44;
// Counts the dialogs PreparaAlerta has set up, so a key's answer can tell whether its callback
// opened another one.
extern unsigned alertasabiertas;
constexpr int kNumExitMessages = 4;
extern int nexitmessage;
extern const char* const ExitMessages[kNumExitMessages];

// Skin bitmap by number, loaded on first use; 0 for a number without a picture (or outside
// 0..255).
uint32_t GetBitmapID(int id, bool progreso);
// The file of a skin bitmap number, or null; *pack tells whether it lives in the data pack.
const char* NombreBitmapSkin(int id, bool* packdatos);

int getEntornoSection();
void EntornoHideSection(int seccion);
void EntornoShowSection(int seccion);

// The keyboard piano's octave offset: -48, -36, -24, -12, 0, 12 or 24.
extern int escalaTeclado;
// Shortcut rows of the two piano rows of the keyboard, in note order.
constexpr int kNumPianoDown = 17;
constexpr int kNumPianoUp = 21;
extern const int ShortCutsPianoDown[kNumPianoDown];
extern const int ShortCutsPianoUp[kNumPianoUp];
// Hexadecimal digit 0..15 typed at the cursor: 1 when the cursor is in the note column (the
// digit is then left to the piano), 0 otherwise.
int TeclaParametro(unsigned short digito);

// Keyboard commands that act through a page. Each page puts its operation here when it is
// built; an entry left empty makes its command do nothing (the command still counts as done).
// The transposes receive a record whose first word is -1 (down) or +1 (up); the others none.
struct TComandosPaginas {
    // Information panel: edit step, order position and pattern number.
    FuncBoton AumentaAdd = nullptr;
    FuncBoton DecrementaAdd = nullptr;
    FuncBoton AvanzaSigOrdenPatron = nullptr;
    FuncBoton RetrocedeAntOrdenPatron = nullptr;
    FuncBoton AvanzaSigPatron = nullptr;
    FuncBoton RetrocedeAntPatron = nullptr;
    // Instrument list: what it lists (0 instruments, 1 synthesizers, 2 effects); 0 when unset.
    int (*GetInstrListType)() = nullptr;
    // Advanced edit: transposes of the current instrument and of all instruments.
    FuncBoton TransposePistaInstrActual = nullptr;
    FuncBoton TransposePatronInstrActual = nullptr;
    FuncBoton TransposeBloqueInstrActual = nullptr;
    FuncBoton TransposePistaAllInstr = nullptr;
    FuncBoton TransposePatronAllInstr = nullptr;
    FuncBoton TransposeBloqueAllInstr = nullptr;
    // Sample editor range operations.
    FuncBoton SeleccionTodo = nullptr;
    FuncBoton CutSeleccion = nullptr;
    FuncBoton CopySeleccion = nullptr;
    FuncBoton PasteSeleccion = nullptr;
    FuncBoton CropSeleccion = nullptr;
};
extern TComandosPaginas ComandosPaginas;

// Exit dialog callbacks.
int MenuExit(C_ParamBotones* params);
int FuncionExit(C_ParamBotones* params);
// Sets up the dialog every opener fills in the same way: marks it open in the edit model and
// sets its kind, background and pressed-look skin bitmaps, text and "yes"/"no" answers. Showing
// the page is the caller's (MenuExit or ShowMenu).
void PreparaAlerta(int tipo, int bitmap, int bitmapp, const char* texto, FuncBoton si, FuncBoton no);
int Salir(C_ParamBotones* params);
// Tells the user something went wrong (a settings file that could not be saved) in the alert
// dialog; either answer closes it.
void MuestraAviso(const char* texto);

// "Yes" callbacks of the delete questions.
int EliminaInstrumentoActual(C_ParamBotones* params);
int EliminaSampleActual(C_ParamBotones* params);
int EliminaEfectoActual(C_ParamBotones* params);
int EliminaSynthActual(C_ParamBotones* params);
