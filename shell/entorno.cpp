/*
 * Runs the tracker's 800 by 600 screen: it starts video, fonts, pictures and input, draws each
 * frame from a table of pages, and decides which pages share the screen. The constructor builds
 * the pages by section, Init must run before anything is drawn, and Dibuja then asks the visible
 * pages for backgrounds, graphics and text, while ActualizaRaton passes the mouse to the buttons.
 * Page switching goes through the section layouts, which set the visible flags that Dibuja reads.
 * Dialogs are page kPaginaExit plus the mensajealerta globals, filled by PreparaAlerta before the
 * page is shown. Pictures are cached by number in BitmapsId, where 0 means not loaded yet.
 */
#include "shell/entorno.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/cancion.h"
#include "engine/instrumento.h"
#include "engine/sndplayer.h"
#include "pages/paginas.h"
#include "platform/input.h"
#include "platform/superfile.h"
#include "platform/system.h"
#include "platform/video.h"
#include "platform/window.h"
#include "shell/cfgtracker.h"
#include "shell/editor.h"
#include "shell/fastfont.h"
#include "shell/gmain.h"

C_EntornoTracker* m_pEntorno = nullptr;

uint32_t colFont1 = 0, colFont2 = 0, colFont3 = 0, collines = 0, colSelection = 0, colpoints = 0;
int bitVisual = -1, bitGame = -1;
// The constructor writes the section here before it creates each page, and the CEnvMenu
// constructor copies it. After construction it stays at the last section built, so a page created
// later does not get its right section from here.
int g_section = 0;
// Stays true until the first Init is nearly done. Later Inits, after a restart, skip the pages'
// own Init, the start samples and the config load, so those run once per process.
bool s_bPrimeraVez = true;

int mensajealertatipo = 0;
int mensajealertabitmap = 0;
int mensajealertabitmapp = 0;
// A borrowed pointer, not a copy: the text must outlive the dialog. That is why the callers here
// pass static buffers or literals.
const char* mensajealertastr = nullptr;
FuncBoton MensajeAlertaYes = nullptr;
FuncBoton MensajeAlertaNo = nullptr;
FuncBoton MensajeAlertaGenerico = nullptr;
unsigned alertasabiertas = 0;
int nexitmessage = 0;
// Only the first is ever shown; the others keep the table's size for a later choice of texts.
const char* const ExitMessages[kNumExitMessages] = {
    "           Gotta go??",
    "           Gotta go??",
    "           Gotta go??",
    "           Gotta go??",
};

namespace {

constexpr int kAncho = 800;
constexpr int kAlto = 600;

// Section of every page and the pages visible at start, by page index.
constexpr int kSeccionPagina[C_EntornoTracker::kNumPaginas] = {2, 4, 3, 3, 5, 2, 6, 2, 5, 4, 1, 2,
                                                               2, 2, 4, 1, 1, 2, 3, 1, 4, 2, 7, 2};
constexpr bool kVisibleAlEmpezar[C_EntornoTracker::kNumPaginas] = {
    true, true, true, false, true, false, true, false, true, false, false, false,
    false, false, false, false, false, false, false, false, false, false, false, false};
// The order in which the sections' pages are built.
constexpr int kOrdenSecciones[] = {2, 1, 3, 4, 5, 6, 7};

// Page groups of the section layouts.
constexpr int kGrupoBajo1[] = {3, 2, 9, 20, 14, 1, 22, 18, 8, 4};
// The hide groups are nested: this is kGrupoBajo1 without pages 3 and 2, and kGrupoBajo4 is its
// last three entries. They reach beyond one section, and the dialog, page 22, is in the first two,
// so changing a page's section means checking these lists as well.
constexpr int kGrupoBajo3[] = {9, 20, 14, 1, 22, 18, 8, 4};
constexpr int kGrupoBajo4[] = {18, 8, 4};
// The default upper layout. Each layout below drops one more page from it: first 6, then 2, then
// 1, so what a deeper section shows again is also part of the outer ones.
constexpr int kLayoutArriba[] = {2, 1, 8, 4, 6};
constexpr int kLayoutSeccion3[] = {2, 1, 8, 4};
constexpr int kLayoutSeccion4[] = {1, 8, 4};
constexpr int kLayoutSeccion5[] = {8, 4};

// Takes the array by reference so that its length is deduced at compile time; a plain pointer
// would not compile, which keeps list and count from drifting apart.
template <size_t N>
constexpr int Cuenta(const int (&)[N]) {
    return static_cast<int>(N);
}

// Skin bitmap files by number; the empty ones have no picture of their own.
struct NombreBitmap {
    int id;
    const char* nombre;
};
// Searched from the top by number, so the order is free but a number must not appear twice, or the
// later entry would never be found. Numbers 83 to 114 and 121 to 184 are missing on purpose:
// GetBitmapID works those out itself.
constexpr NombreBitmap kNombresBitmaps[] = {
    {1, "skin\\BGrounds\\InfoChan.tga"},   {2, "skin\\BGrounds\\InfoChanp.tga"},
    {3, "skin\\BGrounds\\OpLeft.tga"},     {4, "skin\\BGrounds\\OpLeftp.tga"},
    {5, "skin\\BGrounds\\OpRight.tga"},    {6, "skin\\BGrounds\\OpRightp.tga"},
    {7, "skin\\BGrounds\\InsList.tga"},    {8, "skin\\BGrounds\\InsListp.tga"},
    {9, "skin\\BGrounds\\DiskOp.tga"},     {10, "skin\\BGrounds\\DiskOpp.tga"},
    {11, "skin\\BGrounds\\InstrEd.tga"},   {12, "skin\\BGrounds\\InstrEdp.tga"},
    {13, "skin\\BGrounds\\Pattern.tga"},   {14, "skin\\BGrounds\\Patternp.tga"},
    {15, "skin\\BGrounds\\Config.tga"},    {16, "skin\\BGrounds\\Configp.tga"},
    {17, "skin\\BGrounds\\SampleEd.tga"},  {18, "skin\\BGrounds\\SampleEdp.tga"},
    {19, "skin\\BGrounds\\About.tga"},     {20, "skin\\BGrounds\\Aboutp.tga"},
    {21, "skin\\BGrounds\\InstrFlt.tga"},  {22, "skin\\BGrounds\\InstrFltp.tga"},
    {23, "skin\\BGrounds\\CPUScan.tga"},   {24, "skin\\BGrounds\\CPUScanp.tga"},
    {25, "skin\\BGrounds\\Dialog.tga"},    {26, "skin\\BGrounds\\Dialogp.tga"},
    {27, "skin\\BGrounds\\Help.tga"},      {28, "skin\\BGrounds\\Helpp.tga"},
    {29, "skin\\BGrounds\\AdvEdit.tga"},   {30, "skin\\BGrounds\\AdvEditp.tga"},
    {31, "skin\\BGrounds\\SongInfo.tga"},  {32, "skin\\BGrounds\\SongInfop.tga"},
    {33, "skin\\BGrounds\\FunVis.tga"},    {34, "skin\\BGrounds\\FunVisp.tga"},
    {35, "skin\\BGrounds\\MultiFX.tga"},   {36, "skin\\BGrounds\\MultiFXp.tga"},
    {37, "skin\\BGrounds\\InsEExt.tga"},   {38, "skin\\BGrounds\\InsEExtp.tga"},
    {39, "skin\\BGrounds\\FunGame.tga"},   {40, "skin\\BGrounds\\FunGamep.tga"},
    {41, "skin\\BGrounds\\Mixer.tga"},     {42, "skin\\BGrounds\\Mixerp.tga"},
    {43, "skin\\BGrounds\\Message.tga"},   {44, "skin\\BGrounds\\Messagep.tga"},
    {45, "skin\\Misc\\loopini.tga"},       {46, "skin\\Misc\\loopfin.tga"},
    {47, "data\\aboutgfx.tga"},
    {48, "skin\\BGrounds\\Zap.tga"},       {49, "skin\\BGrounds\\Zapp.tga"},
    {50, "skin\\Misc\\eloopini.tga"},      {51, "skin\\Misc\\eloopfin.tga"},
    {52, "skin\\Misc\\esustain.tga"},      {53, "skin\\Misc\\epoint2.tga"},
    {54, "skin\\Misc\\epoint.tga"},
    {55, "skin\\BGrounds\\Loading.tga"},
    {56, "skin\\Misc\\PatExt.tga"},        {57, "skin\\Misc\\PatExtp.tga"},
    {58, "skin\\Misc\\PatVolExt.tga"},     {59, "skin\\Misc\\PatVolExtp.tga"},
    {60, "skin\\BGrounds\\ChanEd.tga"},    {61, "skin\\BGrounds\\ChanEdp.tga"},
    {62, "skin\\Misc\\PatScroll.tga"},     {63, "skin\\Misc\\PatScrollp.tga"},
    {64, "skin\\BGrounds\\Save.tga"},      {65, "skin\\BGrounds\\Savep.tga"},
    {66, "skin\\Misc\\RecChnl.tga"},       {67, "skin\\Misc\\RecChnlp.tga"},
    {68, "skin\\Misc\\Chmo.tga"},          {69, "skin\\Misc\\Chmop.tga"},
    {70, "skin\\Misc\\Synth.tga"},         {71, "skin\\Misc\\Midi.tga"},
    {72, "skin\\Misc\\lineV1.tga"},        {73, "skin\\Misc\\lineV2.tga"},
    {74, "skin\\Misc\\lineH1.tga"},        {75, "skin\\Misc\\lineH2.tga"},
    {76, "skin\\Misc\\lineH3.tga"},
    {77, "skin\\Misc\\blackk.tga"},        {78, "skin\\Misc\\whitek.tga"},
    {79, "skin\\Misc\\blackkpress.tga"},   {80, "skin\\Misc\\whitekpress.tga"},
    {81, "skin\\Misc\\lineV3.tga"},        {82, "skin\\Misc\\cursor.tga"},
    {120, "skin\\Misc\\REC.tga"},
    {190, "skin\\Buttons\\C1.tga"},        {191, "skin\\Buttons\\MixerDesp.tga"},
    {192, "skin\\Misc\\lineH4.tga"},
};
constexpr int kIdDatos = 47;  // the one numbered picture of the data pack
// Both ends belong to the range: 32 pictures made from a single file, told apart by a number from
// 1 to 32.
constexpr int kPrimerMute = 83, kUltimoMute = 114;
// Also inclusive: 64 pictures, whose file names are counted from 00 to 63.
constexpr int kPrimerMando = 121, kUltimoMando = 184;

// Numbers the shell draws itself.
constexpr int kBitmapFondoInstrEd = 11;
constexpr int kBitmapTeclaBlanca = 78;
constexpr int kBitmapTeclaNegra = 77;
constexpr int kBitmapCargando = 55;
constexpr int kBitmapRec = 120;

// Read from GMain on each call instead of being stored, and it may be null. The methods here test
// it and carry on without a screen.
CVideo* Video() { return GMain::m_pVideo; }
CInput* Input() { return GMain::m_pInput; }
// Without a configuration the flags read as 0, so each option counts as switched off.
uint32_t Flags() { return g_pCfgTracker ? g_pCfgTracker->flags : 0; }
void* Ventana() { return GMain::window ? GMain::window->GetHWnd() : nullptr; }

bool PaginaValida(int pagina) { return pagina >= 0 && pagina < C_EntornoTracker::kNumPaginas; }

// The edit model's hooks into the screen.
void RecargaColoresSkin() {
    if (!m_pEntorno) return;
    m_pEntorno->LoadColors();
    // The fonts print in the text colour of the skin they belong to.
    GMain::SetFontsColor(colFont2);
}

// Static because PreparaAlerta stores just the pointer and the dialog goes on reading the text in
// later frames. Longer texts are cut to fit.
char textoalerta[C_Editor::kLargoNombre] = {};

int SiguienteMensajeLoader(C_ParamBotones* params) { return C_Editor::ShowNextLoaderModsError(params); }

void AbreAlerta(const char* texto) {
    std::snprintf(textoalerta, sizeof textoalerta, "%s", texto ? texto : "");
    // The loader's messages ask nothing: one button goes on to the next, 'N' closes them.
    PreparaAlerta(kAlertaMensaje, kBitmapMensaje, kBitmapMensajePulsado, textoalerta, SiguienteMensajeLoader,
                  MenuExit);
    // ShowMenu does nothing when the dialog is already open. A following message then simply
    // replaces the text and buttons of the dialog on screen.
    if (m_pEntorno) m_pEntorno->ShowMenu(C_EntornoTracker::kPaginaExit);
}

void CierraMenu() {
    // MenuExit toggles the page, so without the visibility test a request to close would open the
    // dialog.
    if (m_pEntorno && m_pEntorno->EsVisible(C_EntornoTracker::kPaginaExit)) MenuExit(nullptr);
}

// Elapsed ms since t0 mapped to the wipe's position: ((ms / 20) squared), without overflow.
uint64_t PosicionCortina(uint32_t t0) {
    // The unsigned subtraction stays right when the tick counter wraps. Squaring makes the wipe
    // speed up: 200 ms give 10 steps and position 100, 560 ms give 28 and 784, 580 ms give 29 and
    // 841.
    const uint64_t pasos = (System::GetTickCount() - t0) / 20u;
    return pasos * pasos;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pages

CEnvMenu::CEnvMenu() : section(g_section) {}
CEnvMenu::~CEnvMenu() = default;

// ---------------------------------------------------------------------------------------------
// Construction

C_EntornoTracker::C_EntornoTracker() {
    for (int seccion : kOrdenSecciones) {
        // Must be set before CreaPagina, because the page's base constructor takes its section
        // from here. The inner loop then builds the pages of this section in index order.
        g_section = seccion;
        for (int i = 0; i < kNumPaginas; ++i)
            if (kSeccionPagina[i] == seccion) paginas[i] = CreaPagina(i);
    }
    for (int i = 0; i < kNumPaginas; ++i)
        if (paginas[i]) paginas[i]->visible = kVisibleAlEmpezar[i];
    std::fill(std::begin(pianovoz), std::end(pianovoz), static_cast<uint16_t>(256));
    // These hooks carry no object, so the functions behind them go through m_pEntorno and test it,
    // as they can be called while no environment exists.
    C_Editor::alCambiarSkin = RecargaColoresSkin;
    C_Editor::alAbrirAlerta = AbreAlerta;
    C_Editor::alCerrarMenu = CierraMenu;
    C_Editor::xCeldaCursorVista = XCeldaCursorPatron;
}

C_EntornoTracker::~C_EntornoTracker() {
    // The reference lets the loop clear the table entry itself, not a copy of the pointer.
    for (CEnvMenu*& p : paginas) {
        delete p;
        p = nullptr;
    }
}

CEnvMenu* C_EntornoTracker::DamePagina(int pagina) const { return PaginaValida(pagina) ? paginas[pagina] : nullptr; }

bool C_EntornoTracker::EsVisible(int pagina) const {
    const CEnvMenu* p = DamePagina(pagina);
    return p && p->visible;
}

void C_EntornoTracker::PonVisible(int pagina, bool v) {
    if (CEnvMenu* p = DamePagina(pagina)) p->visible = v;
}

// On success the table owns nueva, which must come from new because the destructor deletes it. On
// false nothing has changed and the caller still owns it.
bool C_EntornoTracker::SustituyePagina(int pagina, CEnvMenu* nueva) {
    if (!PaginaValida(pagina) || !nueva) return false;
    if (CEnvMenu* vieja = paginas[pagina]) {
        // The new page was constructed with whatever g_section held at that moment, so it takes
        // over section and visibility from the page it replaces. The layouts then treat both
        // alike.
        nueva->section = vieja->section;
        nueva->visible = vieja->visible;
        delete vieja;
    }
    paginas[pagina] = nueva;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Start and end

void C_EntornoTracker::Init() {
    CVideo* video = Video();
    CInput* input = Input();
    const uint32_t flags = Flags();

    // Runs before the input and video devices are started below, so a page's Init cannot count on
    // surfaces, fonts or mouse.
    if (s_bPrimeraVez)
        for (CEnvMenu* p : paginas)
            if (p) p->Init();

    if (video) video->Uninit();
    fullscreen = (flags & CFG_FULLSCREEN) != 0;
    forceblit = (flags & CFG_FORCE_TO_BLIT) != 0;
    const uint32_t bits = g_pCfgTracker ? g_pCfgTracker->fullscreenBits : 0;
    // Codes 1 and 2 choose 24 and 32 bits, anything else 16. This holds for full screen only: in a
    // window the desktop's depth replaces it on the next line.
    profundidad = bits == 1 ? 24 : bits == 2 ? 32 : 16;
    if (!fullscreen) profundidad = System::GetBPPDesktop();

    if (m_pEditor) {
        m_pEditor->PonRatonSoftware((flags & CFG_HARDWARE_MOUSE) == 0 ? 1 : 0);
        m_pEditor->PonModoNumLinea(g_pCfgTracker && g_pCfgTracker->patternNumMode != 0 ? 1 : 0);
    }

    if (input) input->Init(GMain::hInstance, Ventana());
    // Clearing the last tick makes the next ActualizaRaton see a huge elapsed time; its cap on
    // repeat ticks absorbs that.
    ultimoticktecla = restotecla = 0;
    ultimotickraton = restoraton = 0;
    primermovimiento = true;

    if (video) video->Init(kAncho, kAlto, profundidad, Ventana(), fullscreen, forceblit);

    if (s_bPrimeraVez) CargaSampleInicio();

    // An earlier start (a window-mode change, or a wrong mode) left its own surfaces behind:
    // they are released first, so restarts do not use up the surface table and the loading
    // picture takes the lowest id again.
    if (video) {
        // These ids use -1 for no surface, since 0 is a valid id here, whereas BitmapsId uses 0
        // for not loaded. Keep the two conventions apart when adding a surface.
        for (int* id : {&bitmapcarga, &bitmapcargaclave, &bitmapprogreso, &bitmappuntero, &bitVisual, &bitGame}) {
            if (*id >= 0) video->UnLoadBimap(*id);
            *id = -1;
        }
        for (uint32_t& id : BitmapsId) {
            if (id != 0) video->UnLoadBimap(static_cast<int>(id));
            id = 0;
        }
    }

    if (video) {
        bitmapcarga = video->LoadBitmap(GMain::sfData, "data\\loading.tga", false);
        bitmapcargaclave = video->LoadBitmap(GMain::sfData, "data\\loading.tga", true);
        video->Clear(0);
        video->Flip();

        int pitch = 0;
        // Locked just to learn the bytes per row, which the fonts need, and released at once. If
        // the lock fails, the row is taken as 800 pixels without padding, for example 1600 bytes
        // at 16 bits.
        const void* pixeles = video->Lock(&pitch);
        if (pixeles) video->UnLock();
        // The fonts are cut for the depth the device really draws with.
        const int bpp = video->DameBpp();
        // Falls back to the requested depth when the device reports something other than 16, 24 or
        // 32, because the fonts are cut for one fixed pixel size.
        const int bppfuentes = (bpp == 16 || bpp == 24 || bpp == 32) ? bpp : profundidad;
        if (!pixeles || pitch <= 0) pitch = kAncho * (bppfuentes / 8);
        struct Fuente {
            CFastFont* fuente;
            const char* nombre;
            uint8_t ancho;
            uint8_t avance;
        };
        // The two numbers are cell width and step to the next character. Mini steps 4 for a width
        // of 5, so its cells overlap by one pixel; in the others both are equal.
        const Fuente fuentes[] = {
            {&GMain::FontStdBig, "skin\\Fonts\\StdBig.tga", 8, 8}, {&GMain::FontStd, "skin\\Fonts\\Std.tga", 8, 8},
            {&GMain::FontSmall, "skin\\Fonts\\Small.tga", 7, 7},   {&GMain::FontMini, "skin\\Fonts\\Mini.tga", 5, 4},
            {&GMain::FontBig, "skin\\Fonts\\Big.tga", 12, 12},     {&GMain::FontBigger, "skin\\Fonts\\Bigger.tga", 28, 28},
        };
        for (const Fuente& f : fuentes) {
            f.fuente->Init(bppfuentes, pitch, GMain::sfSkin, f.nombre, f.ancho, f.avance);
            f.fuente->SetLimites(kAncho, kAlto);
        }
    }

    pasosprogreso = 0;
    shift = ctrl = alt = false;
    // Has to be loaded before the first DrawLoading, which already happens inside the GetBitmapID
    // calls below when pictures are loaded at start.
    if (video) bitmapprogreso = video->LoadBitmap(GMain::sfData, "data\\rect.tga", false);
    finediciontexto = true;
    botones.PonVideo(video);
    botones.Init();

    // With a video device the table was emptied above; this also covers a start without one.
    std::fill(std::begin(BitmapsId), std::end(BitmapsId), 0u);
    // Without this flag a picture is read the first time GetBitmapID is asked for it, apart from
    // those that the piano and the opening wipe fetch during Init.
    if (flags & CFG_LOADGFX_AT_INIT)
        for (int id = 0; id < kNumBitmapsSkin; ++id) GetBitmapID(id, true);

    // Paints on the cached instrument editor background, so it must come after BitmapsId is
    // cleared; earlier, its work would be lost with the old surface.
    CreatePianoKeybBitmap();
    DrawLoading("Loading font colors");
    LoadColors();
    DrawLoading("Creating auxiliar surfaces");
    if (video) {
        bitVisual = video->CreateSurface(320, 240);
        bitGame = video->CreateSurface(506, 242);
    }
    // Needs LoadColors to have run, as colFont2 is still 0 before the first load.
    GMain::SetFontsColor(colFont2);

    if (s_bPrimeraVez) {
        DrawLoading("Loading Config");
        if (m_pEditor) m_pEditor->ConfigLoad();
    }

    // The setting was handed to the editor near the top of Init. With the hardware mouse
    // bitmappuntero stays at -1 and Dibuja skips the pointer.
    if (video && m_pEditor && m_pEditor->DameRatonSoftware())
        bitmappuntero = video->LoadBitmap(GMain::sfData, "data\\mouse.tga", true);

    s_bPrimeraVez = false;
    EfectoInicio();
}

void C_EntornoTracker::Uninit(bool mantener) {
    // With mantener set the whole call is a no-op: devices, fonts and pictures stay as they are.
    if (mantener) return;
    botones.Uninit();
    for (CFastFont* f : {&GMain::FontStd, &GMain::FontStdBig, &GMain::FontSmall, &GMain::FontMini, &GMain::FontBig,
                         &GMain::FontBigger})
        f->Uninit();
    CVideo* video = Video();
    // The surfaces go back while the video device is still up, since the unload runs through it.
    // The zero makes GetBitmapID load the picture again after a later Init.
    for (uint32_t& id : BitmapsId) {
        if (id != 0 && video) video->UnLoadBimap(static_cast<int>(id));
        id = 0;
    }
    if (video) video->Uninit();
    if (CInput* input = Input()) input->Uninit();
}

void C_EntornoTracker::UnInitEmergency() {
    // Gives back the display mode and nothing else; in a window there is no mode to restore, so
    // the call does nothing.
    if (fullscreen && Video()) Video()->Uninit();
}

void C_EntornoTracker::Restart() {
    if (CInput* input = Input()) input->Uninit();
    GMain::RestartEnviroment();
}

void C_EntornoTracker::LoadColors() {
    CVideo* video = Video();
    // Without video the colours keep their earlier values. Init calls this after the device is up,
    // and the skin hook calls it again when the skin changes.
    if (!video) return;
    CSuperFile* skin = GMain::sfSkin;
    colFont1 = video->DameColorPixelTGA(skin, "skin\\Colors\\font1.tga");
    colFont2 = video->DameColorPixelTGA(skin, "skin\\Colors\\font2.tga");
    colFont3 = video->DameColorPixelTGA(skin, "skin\\Colors\\font3.tga");
    collines = video->DameColorPixelTGA(skin, "skin\\Colors\\lines.tga");
    // The picture stores blue, green, red: the "R" read answers the stored first byte.
    const uint32_t r = video->DameRPixelTGA(skin, "skin\\Colors\\points.tga");
    const uint32_t g = video->DameGPixelTGA(skin, "skin\\Colors\\points.tga");
    const uint32_t b = video->DameBPixelTGA(skin, "skin\\Colors\\points.tga");
    // Packs the three reads with the first in the lowest byte: reads of 0x10, 0x20 and 0x30 give
    // 0x302010.
    colpoints = ((b & 0xFF) << 16) | ((g & 0xFF) << 8) | (r & 0xFF);
    colSelection = video->DameColorPixelTGA(skin, "skin\\Colors\\Selection.tga");
}

void C_EntornoTracker::Clear() {
    if (Video()) Video()->Clear(0);
}

void C_EntornoTracker::CargaSampleInicio() {
    samplesinicio[0] = nullptr;
    samplesinicio[1] = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Loading screen and bitmaps

void C_EntornoTracker::DrawLoading(const char*) {
    // The text argument has no name and is not printed; callers still pass one. Each call clears
    // and flips the whole screen, so it must not be used in the middle of drawing a frame.
    CVideo* video = Video();
    if (!video) return;
    video->Clear(0);
    video->DibujaBitmap(0, 0, bitmapcarga);
    video->DibujaBitmap(0, 0, bitmapcargaclave);
    if (Flags() & CFG_LOADGFX_AT_INIT)
        for (int i = 0; i < pasosprogreso; ++i) video->DibujaBitmap(5 + 10 * i, 585, bitmapprogreso);
    video->Flip();
    // Each call adds one 10 pixel step for the next one to draw, so the first shows none. Counting
    // stops at 78, whose last block lies at 5 + 10 * 77 = 775, inside the 800 pixel width.
    if (pasosprogreso * 10 < 780) ++pasosprogreso;
}

int C_EntornoTracker::LoadBitmap(CSuperFile* pack, const char* nombre) {
    char texto[320];
    std::snprintf(texto, sizeof texto, "Loading Bitmap: %s", nombre ? nombre : "");
    DrawLoading(texto);
    return Video() ? Video()->LoadBitmap(pack, nombre, false) : -1;
}

const char* NombreBitmapSkin(int id, bool* packdatos) {
    // Set for any number, even one without a name. A null result just means that the table has no
    // entry; the number may still belong to one of the computed ranges.
    if (packdatos) *packdatos = id == kIdDatos;
    for (const NombreBitmap& n : kNombresBitmaps)
        if (n.id == id) return n.nombre;
    return nullptr;
}

uint32_t GetBitmapID(int id, bool progreso) {
    if (id < 0 || id >= kNumBitmapsSkin) return 0;
    // Each picture is loaded once and later calls return the stored id. Numbers outside the table,
    // unknown numbers and a missing video device all answer 0 and leave nothing stored.
    if (BitmapsId[id] != 0) return BitmapsId[id];
    CVideo* video = Video();
    if (!video) return 0;
    bool datos = false;
    int surface = 0;
    if (const char* nombre = NombreBitmapSkin(id, &datos)) {
        CSuperFile* pack = datos ? GMain::sfData : GMain::sfSkin;
        // With progreso set the load goes through DrawLoading, which clears and flips the screen.
        // Calls made while a frame is being drawn therefore pass false.
        surface = progreso && m_pEntorno ? m_pEntorno->LoadBitmap(pack, nombre) : video->LoadBitmap(pack, nombre, false);
    } else if (id >= kPrimerMute && id <= kUltimoMute) {
        // Picture 83 passes 1 and picture 114 passes 32, so the 32 numbers share one file and
        // differ in this argument.
        surface = video->LoadBitmapTrans(GMain::sfSkin, "skin\\Misc\\chanmut.tga", static_cast<uint32_t>(id - 82));
    } else if (id >= kPrimerMando && id <= kUltimoMando) {
        char nombre[40];
        // Number 121 becomes 00.tga and 184 becomes 63.tga; two digits cover the whole range.
        std::snprintf(nombre, sizeof nombre, "skin\\Buttons\\rw\\%02i.tga", id - kPrimerMando);
        surface = progreso && m_pEntorno ? m_pEntorno->LoadBitmap(GMain::sfSkin, nombre)
                                         : video->LoadBitmap(GMain::sfSkin, nombre, false);
    } else {
        return 0;
    }
    // A full surface table answers -1, which is kept: drawing it does nothing, and asking
    // again every frame would not free a surface either.
    BitmapsId[id] = static_cast<uint32_t>(surface);
    // A stored -1 comes back as the largest unsigned value; callers cast it to int, which turns it
    // into -1 again.
    return BitmapsId[id];
}

void C_EntornoTracker::CreatePianoKeybBitmap() {
    CVideo* video = Video();
    if (!video) return;
    const int fondo = static_cast<int>(GetBitmapID(kBitmapFondoInstrEd, false));
    const int blanca = static_cast<int>(GetBitmapID(kBitmapTeclaBlanca, false));
    const int negra = static_cast<int>(GetBitmapID(kBitmapTeclaNegra, false));
    // Paints 56 white keys, 14 pixels apart, into the background picture itself: the first at x =
    // 8, the last at 8 + 14 * 55 = 778. The result exists in no file, so it has to be repeated
    // whenever that surface is reloaded or restored.
    for (int i = 0; i < 56; ++i) video->CopyBit2Bit(8 + 14 * i, 264, blanca, fondo);
    // Black keys come second because they lie over the white ones. Of every seven white keys the
    // third and the seventh have none to their right, as on a piano, which leaves 5 per octave and
    // 40 in 8 octaves.
    for (int i = 0; i < 56; ++i)
        if (i % 7 != 2 && i % 7 != 6) video->CopyBit2Bit(17 + 14 * i, 264, negra, fondo);
}

// ---------------------------------------------------------------------------------------------
// Wipes

void C_EntornoTracker::DibujaCortina(int x) {
    CVideo* video = Video();
    // Expects a video device, which both wipes have checked, and x from 0 to 799 so that the width
    // stays positive: x = 784 still covers a strip 16 pixels wide.
    video->DibujaBitmapTam(x, 0, kAncho - x, kAlto, bitmapcarga, 0);
    video->DibujaTrozo1Bitmap(0, 0, x, kAncho - x, bitmapcargaclave);
}

void C_EntornoTracker::EfectoInicio() {
    // Fetched before the clock starts, so that reading these files does not eat into the wipe's
    // time.
    for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 13, 14}) GetBitmapID(id, true);
    CVideo* video = Video();
    framesultimoefecto = 0;
    if (!video) return;
    const uint32_t t0 = System::GetTickCount();
    uint64_t x = 0;
    // The position depends on the time, so a slow machine draws fewer frames instead of a longer
    // wipe. The last position below 800 is 784, reached at 560 ms; 580 ms ends it. The frame limit
    // stops the loop even if the tick counter does not move.
    while (x < static_cast<uint64_t>(kAncho) && framesultimoefecto < kMaxFramesEfecto) {
        Dibuja();
        DibujaCortina(static_cast<int>(x));
        video->Flip();
        ++framesultimoefecto;
        x = PosicionCortina(t0);
    }
}

void C_EntornoTracker::EfectoFinal() {
    CVideo* video = Video();
    framesultimoefecto = 0;
    if (!video) return;
    const float amplificacion = m_pSndPlayer ? m_pSndPlayer->DameAmplificacion() : 0.0f;
    const uint32_t t0 = System::GetTickCount();
    uint64_t u = 0;
    // Runs to twice the screen width: position 800 passes at 580 ms, and from there v stays at 0,
    // with the sound at zero and the picture covering the screen, until 40 steps or 800 ms have
    // gone.
    while (u < 1600u && framesultimoefecto < kMaxFramesEfecto) {
        // The upper limit matters for the first frame, where 800 - 0 would leave DibujaCortina a
        // width of 0. The lower one holds the picture still once u passes 800.
        const int v = static_cast<int>(std::clamp<int64_t>(kAncho - static_cast<int64_t>(u), 0, kAncho - 1));
        // Scales from the level read before the loop, not from the current one; otherwise the
        // factors would multiply from frame to frame. At u = 400 the sound is at half.
        if (m_pSndPlayer) m_pSndPlayer->PonAmplificacion(amplificacion * static_cast<float>(v) / 800.0f);
        Dibuja();
        DibujaCortina(v);
        video->Flip();
        ++framesultimoefecto;
        u = PosicionCortina(t0);
    }
}

// ---------------------------------------------------------------------------------------------
// Input (the keyboard lives in teclasentorno.cpp)

void C_EntornoTracker::ActualizaRaton() {
    CInput* input = Input();
    if (!input) return;
    const uint32_t ritmo = g_pCfgTracker ? g_pCfgTracker->ticksPerSecMouse : 25;
    // Turns repeats per second into a period: 25 gives 40 ms. Rates 0 and 1 both give 1000, which
    // avoids dividing by zero, and rates above 1000 would round down to 0, so the next line holds
    // them at 1.
    uint32_t periodo = ritmo >= 2 ? 1000u / ritmo : 1000u;
    if (periodo < 1) periodo = 1;
    const uint32_t ahora = System::GetTickCount();
    const uint32_t transcurrido = ahora - ultimotickraton + restoraton;
    const uint32_t ticks = transcurrido / periodo;
    // The remainder is carried to the next call so that no time is lost: with a 40 ms period, 100
    // ms give 2 ticks and leave 20 ms over.
    restoraton = transcurrido % periodo;
    ultimotickraton = ahora;

    // Refreshes the state that the getters below read, so it comes first.
    input->GetMouseState();
    const bool izquierdo = input->GetMouseButtonLeft();
    const bool derecho = input->GetMouseButtonRight();
    // A press counts as new only in the first call that sees the button down. The previous state
    // must be updated after both comparisons, or no press would ever look new.
    const bool nuevoizquierdo = izquierdo && !izquierdoantes;
    const bool nuevoderecho = derecho && !derechoantes;
    izquierdoantes = izquierdo;
    derechoantes = derecho;
    // Passes the new presses apart from the held state, so buttons can tell a click from a repeat.
    // At most 10 repeats are handed over, which keeps a long pause, or the first call after Init,
    // from firing a burst.
    botones.Pulsa(input->GetXMouse(), input->GetYMouse(), nuevoizquierdo, nuevoderecho, izquierdo, derecho,
                  std::min<uint32_t>(ticks, 10));
}

// ---------------------------------------------------------------------------------------------
// One frame

void C_EntornoTracker::ActualizaSolo() {
    if (!m_pEditor) return;
    const bool solo = m_pEditor->DameSolo();
    const int actual = m_pEditor->DameInstrActual();
    // Acts just when solo is switched or the instrument changes under solo. In the frames between,
    // mutes set elsewhere are left alone.
    if (solo != ultimosolo || (solo && actual != ultimoinstract)) {
        C_Cancion* cancion = m_pSndPlayer ? m_pSndPlayer->DameCancionActiva() : nullptr;
        if (solo) {
            // The current instrument is numbered from 1; the song's slots and the voices from 0.
            for (int slot = 0; cancion && slot < kMaxInstrumentos; ++slot) {
                C_Instrumento* ins = cancion->DameInstrumento(slot);
                if (!ins) continue;
                // With instrument 3 current, slot 2 is opened and the others are muted. The voices
                // already sounding are told too, through MutedCanalesID, using the value the
                // instrument reports back.
                ins->PonMuted(slot != actual - 1 ? 1 : 0);
                m_pSndPlayer->MutedCanalesID(static_cast<unsigned short>(slot), ins->DameMuted() != 0);
            }
        } else {
            // Leaving solo opens all voices and instruments; the mutes from before solo were not
            // saved, so they do not come back.
            if (m_pSndPlayer) m_pSndPlayer->QuitaMutedTodosCanales();
            for (int slot = 0; cancion && slot < kMaxInstrumentos; ++slot)
                if (C_Instrumento* ins = cancion->DameInstrumento(slot)) ins->PonMuted(0);
        }
    }
    ultimosolo = solo;
    ultimoinstract = actual;
}

void C_EntornoTracker::Dibuja() {
    CVideo* video = Video();
    if (!video) return;

    // The blinking cursor of the edited field, for this frame only. A text that already fills
    // the field gets none: its buffer has no room for one more character.
    char* editado = botones.Editando() ? botones.TextoEditado() : nullptr;
    size_t largocursor = 0;
    bool concursor = false;
    // Bit 0x100 of the millisecond counter flips every 256 ms, which gives the blink without a
    // timer of its own.
    if (editado && (System::GetTickCount() & 0x100) != 0) {
        largocursor = std::strlen(editado);
        if (largocursor < static_cast<size_t>(C_Botones::kMaxEditado)) {
            editado[largocursor] = '_';
            editado[largocursor + 1] = '\0';
            concursor = true;
        }
    }

    // Restored surfaces no longer hold the keys painted at run time, so they are painted again
    // before any page draws the background.
    if (video->DameSurfacesRestauradas()) {
        CreatePianoKeybBitmap();
        video->PonSurfacesRestauradas(false);
    }

    ++framesdibujados;
    if (m_pEditor) m_pEditor->Actualiza(1);
    ActualizaSolo();

    // The frame's buttons are registered anew while drawing, so the old ones go first. Backgrounds
    // of all visible pages are drawn before any graphics, so one page's background cannot cover
    // another's controls.
    botones.Clear();
    for (CEnvMenu* p : paginas)
        if (p && p->visible) p->DrawFon();

    // DrawGra runs twice per frame: here in button mode 1 with the fonts locked, for drawing
    // through the video device, and below in mode 0 with the fonts writing to the locked screen. A
    // page must give the same layout both times and not count on being called once.
    botones.SetMode(1);
    GMain::SetFontsLock(true);
    for (CEnvMenu* p : paginas)
        if (p && p->visible) p->DrawGra();
    botones.DibujaUltimoBoton();
    botones.SetMode(0);
    GMain::SetFontsLock(false);

    int pitch = 0;
    // If the lock fails, texts, lines and the exit hook are left out for this frame, and UnLock is
    // rightly not called.
    if (uint8_t* pixeles = static_cast<uint8_t*>(video->Lock(&pitch))) {
        GMain::SetFontsVideoPointer(pixeles);
        for (CEnvMenu* p : paginas)
            if (p && p->visible) p->DrawGra();
        video->SetLinesBuffer(pixeles, pitch);
        for (CEnvMenu* p : paginas)
            if (p && p->visible) p->DrawTex();
        botones.DibujaLineas(dibujalineas);
        // The whole screen's exit hook, registered last so that every page button wins.
        static void* ventana = Ventana();
        static C_ParamBotones ganchosalida = [] {
            C_ParamBotones p;
            p.mascara = kBotonSoltado;
            p.usuario.puntero = reinterpret_cast<char*>(&ventana);
            return p;
        }();
        botones.DrawInvisible(0, 0, 0, 0, FuncionExit, nullptr, &ganchosalida);
        video->SetLinesBuffer(nullptr, 0);
        video->UnLock();
        // Nothing may print into the screen once it is unlocked.
        GMain::SetFontsVideoPointer(nullptr);
    }

    // Tested after the pages are done and the screen is unlocked, as this picture is drawn through
    // the video device and has to lie over them.
    const bool grabando = m_pEditor && m_pEditor->DameGrabaPendiente();
    const bool cargando = m_pEditor && m_pEditor->DameCargaPendiente();
    if (grabando || cargando) video->DibujaBitmap(280, 280, static_cast<int>(GetBitmapID(kBitmapCargando, false)));

    const bool dialogo = EsVisible(kPaginaExit);
    if (dialogo) {
        // Starts the button list afresh, so that the dialog's buttons replace those the pages have
        // just registered.
        botones.Clear();
        Dibuja_ExitFonBlock();
        botones.SetMode(1);
        GMain::SetFontsLock(true);
        Dibuja_ExitGraBlock();
        botones.SetMode(0);
    }
    if (dialogo || grabando || cargando) {
        GMain::SetFontsLock(false);
        // A second lock is needed because the dialog and the loading picture were drawn after the
        // first one ended; text printed earlier would lie beneath them.
        if (uint8_t* pixeles = static_cast<uint8_t*>(video->Lock(&pitch))) {
            GMain::SetFontsVideoPointer(pixeles);
            if (dialogo) Dibuja_ExitGraBlock();
            // When both are pending, the saving message wins and the loading one waits.
            if (grabando) {
                GMain::FontStd.PrintClip(286, 305, 30, "Saving data...");
                GMain::FontStd.PrintClip(286, 320, 30, nombregraba);
            } else if (cargando) {
                GMain::FontStd.PrintClip(286, 305, 30, "Loading data...");
                GMain::FontStd.PrintClip(286, 320, 30, nombrecarga);
            }
            video->SetLinesBuffer(pixeles, pitch);
            botones.DibujaLineas(dibujalineas);
            video->SetLinesBuffer(nullptr, 0);
            video->UnLock();
            GMain::SetFontsVideoPointer(nullptr);
        }
        if (dialogo) botones.DibujaUltimoBoton();
    }

    if (m_pEditor && m_pEditor->DameEstadoRec()) {
        const int rec = static_cast<int>(GetBitmapID(kBitmapRec, false));
        video->DibujaBitmap(0, 0, rec);
        // The lower copy starts at 594, leaving it the last 6 rows of the screen.
        video->DibujaBitmap(0, 594, rec);
    }

    // Drawn last so that the pointer lies over everything, the dialog included.
    if (m_pEditor && m_pEditor->DameRatonSoftware() && Input()) {
        const int mx = Input()->GetXMouse();
        const int my = Input()->GetYMouse();
        // A position off the screen (a window's pointer can report one) is held at its edge.
        const int x = std::clamp(mx, 0, kAncho - 1);
        const int y = std::clamp(my, 0, kAlto - 1);
        // Past the right or lower edge the size becomes 0 and the pointer vanishes; a position
        // left of or above the screen draws it whole at the edge. So mx = 805 gives x = 799 with
        // width 0, and mx = -5 gives x = 0 at full width.
        const int w = mx > kAncho - 1 ? 0 : kAnchoPuntero;
        const int h = my > kAlto - 1 ? 0 : kAltoPuntero;
        video->DibujaBitmapTam(x, y, w, h, bitmappuntero, 0);
    }

    // Until here the edited buffer really holds one character more, so a return added in between
    // would leave the underscore in the user's text. The tests skip the removal if drawing the
    // frame ended the edit or changed the text at that place.
    if (concursor && editado == botones.TextoEditado() && editado[largocursor] == '_') editado[largocursor] = '\0';
}

// ---------------------------------------------------------------------------------------------
// Page switching

void C_EntornoTracker::OcultaGrupo(const int* grupo, int n) {
    for (int i = 0; i < n; ++i) PonVisible(grupo[i], false);
}

void C_EntornoTracker::MuestraGrupo(const int* grupo, int n) {
    for (int i = 0; i < n; ++i) PonVisible(grupo[i], true);
}

void C_EntornoTracker::HideSectionDown() {
    for (int i = 0; i < kNumPaginas; ++i)
        if (kSeccionPagina[i] == 2) PonVisible(i, false);
}

void C_EntornoTracker::ShowSectionDown() {
    HideSectionDown();
    PonVisible(kPaginaPattern, true);
}

void C_EntornoTracker::HideSectionUp() {
    // Covers everything outside section 2, so an open dialog, which is in section 7, is closed as
    // well.
    for (int i = 0; i < kNumPaginas; ++i)
        if (kSeccionPagina[i] != 2) PonVisible(i, false);
}

void C_EntornoTracker::ShowSectionUp() {
    HideSectionUp();
    MuestraGrupo(kLayoutArriba, Cuenta(kLayoutArriba));
}

// The numbers in these names lag two behind the section: HideSection maps sections 3 to 6 to 1Up
// to 4Up.
void C_EntornoTracker::HideSection1Up() { OcultaGrupo(kGrupoBajo1, Cuenta(kGrupoBajo1)); }
void C_EntornoTracker::HideSection2Up() { OcultaGrupo(kGrupoBajo3, Cuenta(kGrupoBajo3)); }
void C_EntornoTracker::HideSection3Up() { OcultaGrupo(kGrupoBajo4, Cuenta(kGrupoBajo4)); }
void C_EntornoTracker::HideSection4Up() { PonVisible(kPaginaInstrList, false); }

void C_EntornoTracker::ShowSection1Up() {
    // Hiding first removes whatever other pages were open in the wider group; showing alone would
    // leave them overlapping the layout.
    HideSection1Up();
    MuestraGrupo(kLayoutSeccion3, Cuenta(kLayoutSeccion3));
}

void C_EntornoTracker::ShowSection2Up() {
    HideSection2Up();
    MuestraGrupo(kLayoutSeccion4, Cuenta(kLayoutSeccion4));
}

void C_EntornoTracker::ShowSection3Up() {
    HideSection3Up();
    MuestraGrupo(kLayoutSeccion5, Cuenta(kLayoutSeccion5));
}

void C_EntornoTracker::ShowSection4Up() { PonVisible(kPaginaInstrList, true); }

void C_EntornoTracker::HideSection(int seccion) {
    switch (seccion) {
        case 1: HideSectionUp(); break;
        case 2: HideSectionDown(); break;
        case 3: HideSection1Up(); break;
        case 4: HideSection2Up(); break;
        case 5: HideSection3Up(); break;
        case 6: HideSection4Up(); break;
        default: break;  // 7 (the dialog) and anything else: nothing
    }
}

void C_EntornoTracker::ShowSection(int seccion) {
    switch (seccion) {
        case 1: ShowSectionUp(); break;
        case 2: ShowSectionDown(); break;
        case 3: ShowSection1Up(); break;
        case 4: ShowSection2Up(); break;
        case 5: ShowSection3Up(); break;
        case 6: ShowSection4Up(); break;
        default: break;
    }
}

// Opens a page in place of those its section covers and leaves the rest. Page 9, of section 4,
// hides the pages of kGrupoBajo3, while page 2 stays if it was visible. The dialog's section hides
// nothing, so it opens over the current view.
void C_EntornoTracker::ShowMenu(int pagina) {
    CEnvMenu* p = DamePagina(pagina);
    if (!p || p->visible) return;
    HideSection(p->section);
    p->visible = true;
}

void C_EntornoTracker::ChangeMenu(int pagina) {
    CEnvMenu* p = DamePagina(pagina);
    if (!p) return;
    if (!p->visible) {
        ShowMenu(pagina);
        return;
    }
    // Closing brings back the section's default layout. The page is hidden afterwards, because it
    // may itself belong to that layout and would otherwise reappear.
    ShowSection(p->section);
    p->visible = false;
}

// Opens a page from any view by returning to the base layout first, so the result does not depend
// on what was open before. Page 20: ShowSection(1) gives 2, 1, 8, 4 and 6, then HideSection(4)
// takes away 1, 8 and 4, leaving 2, 6 and 20 in the upper part.
void C_EntornoTracker::ActivaMenu(int pagina) {
    CEnvMenu* p = DamePagina(pagina);
    if (!p || p->visible) return;
    if (p->section == 2)
        ShowSection(2);
    else if (p->section >= 1 && p->section <= 6)
        ShowSection(1);
    // Asked again because the layout just shown may already include the page. For page 1, hiding
    // its section would remove 8 and 4, which belong beside it, so the section's layout is shown
    // instead.
    if (!p->visible)
        HideSection(p->section);
    else
        ShowSection(p->section);
    p->visible = true;
}

// ---------------------------------------------------------------------------------------------
// Free helpers and callbacks

int getEntornoSection() { return g_section; }

void EntornoHideSection(int seccion) {
    if (m_pEntorno) m_pEntorno->HideSection(seccion);
}

void EntornoShowSection(int seccion) {
    if (m_pEntorno) m_pEntorno->ShowSection(seccion);
}

// A toggle, not a plain close: it opens the dialog when that is hidden. Callers that mean to close
// must know it is open or test it first.
int MenuExit(C_ParamBotones*) {
    if (m_pEntorno) m_pEntorno->ChangeMenu(C_EntornoTracker::kPaginaExit);
    return 0;
}

// Fills in the dialog but does not show it; the caller opens the page afterwards. A second call
// before the first is answered replaces its text and buttons.
void PreparaAlerta(int tipo, int bitmap, int bitmapp, const char* texto, FuncBoton si, FuncBoton no) {
    if (m_pEditor) m_pEditor->PonAlertaAbierta(1);
    ++alertasabiertas;
    mensajealertatipo = tipo;
    mensajealertabitmap = bitmap;
    mensajealertabitmapp = bitmapp;
    mensajealertastr = texto;
    MensajeAlertaYes = si;
    MensajeAlertaNo = no;
}

namespace {
// Separate from textoalerta, so a notice and a loader message do not overwrite each other's text.
char textoaviso[256] = {};

// Serves as both the yes and the no answer of a notice, since there is nothing to choose. The
// visibility test keeps the toggle from reopening a dialog that is already gone.
int CierraAviso(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PonAlertaAbierta(0);
    if (m_pEntorno && m_pEntorno->EsVisible(C_EntornoTracker::kPaginaExit)) MenuExit(nullptr);
    return 1;
}
}  // namespace

void MuestraAviso(const char* texto) {
    std::snprintf(textoaviso, sizeof textoaviso, "%s", texto ? texto : "");
    // 25 and 26 are the Dialog pictures in the table above.
    PreparaAlerta(1, 25, 26, textoaviso, CierraAviso, CierraAviso);
    if (m_pEntorno) m_pEntorno->ShowMenu(C_EntornoTracker::kPaginaExit);
}

int FuncionExit(C_ParamBotones*) {
    // The index is held between 0 and the last message, so a value of nexitmessage outside the
    // table still gives a text.
    PreparaAlerta(1, 25, 26, ExitMessages[std::clamp(nexitmessage, 0, kNumExitMessages - 1)], Salir, MenuExit);
    MenuExit(nullptr);
    return 1;
}

// Just raises the editor's flag; nothing is shut down here, so it can run from a button callback
// while the frame's objects are still in use.
int Salir(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->PonSalir(true);
    return 0;
}

// Like the three functions below, an answer for an open dialog: it does the deletion and then
// toggles the dialog shut. Called with no dialog open, it would bring one up.
int EliminaInstrumentoActual(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->EliminaInstrumentoActual();
    MenuExit(nullptr);
    return 1;
}

int EliminaSampleActual(C_ParamBotones*) {
    if (m_pEditor) m_pEditor->EliminaSampleActual();
    MenuExit(nullptr);
    return 1;
}

int EliminaEfectoActual(C_ParamBotones*) {
    // Deletes by storing a null effect in the current position.
    if (m_pEditor) m_pEditor->SetFXNEW(m_pEditor->DameActualEffect(), nullptr);
    MenuExit(nullptr);
    return 0;
}

int EliminaSynthActual(C_ParamBotones*) {
    // The current synth counts from 1 and the slots from 0, so synth 1 clears slot 0.
    if (m_pEditor) m_pEditor->SetSynthNEW(m_pEditor->DameSynthActual() - 1, nullptr);
    MenuExit(nullptr);
    return 0;
}
