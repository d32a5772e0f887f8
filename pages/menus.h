// The two menu columns that open the pages and run the song commands.
#pragma once

#include "pages/fondo.h"
#include "shell/botones.h"

// The grid as three parallel tables: entry 2k is row k of the left column, entry 2k + 1 row k of
// the right one. The left column shows rows 0 to 11, the right one rows 0 to 12; entries 24, 26
// and 27 are never shown.
constexpr int kNumEntradasMenu = 28;
constexpr int kFilasMenuIzq = 12;
constexpr int kFilasMenuDer = 13;
// Label argument of each entry (the skin paints the visible labels).
extern const char* const TextButtons[kNumEntradasMenu];
// The page an entry opens, for its "on" look; -1 for entries that open no page or a page that
// covers the grid.
extern const int IDButtons[kNumEntradasMenu];
// What an entry does; null for a button without an action.
extern const FuncBoton BotonesFuncionMenus[kNumEntradasMenu];

// Left column, with the channel buttons under it.
class CEnvMenuMenu1 : public CEnvMenuFondo {
public:
    CEnvMenuMenu1() : CEnvMenuFondo(3, 4, 343, 0) {}
    void DrawGra() override;
};
// Right column: transport, then the editors and the exit question.
class CEnvMenuMenu2 : public CEnvMenuFondo {
public:
    CEnvMenuMenu2() : CEnvMenuFondo(5, 6, 431, 0) {}
    void DrawGra() override;
};

// Transport and channel commands of the grid; each returns 1.
int Menu2PlayCancion(C_ParamBotones* params);
int Menu2PlayPatron(C_ParamBotones* params);
int Menu2StopCancion(C_ParamBotones* params);
int Menu2RecCancion(C_ParamBotones* params);
int Menu2RecPatron(C_ParamBotones* params);
int Menu1AnyadeCanal(C_ParamBotones* params);
int Menu1BorraCanal(C_ParamBotones* params);

// Shows a page, or hides it when it is showing (the environment's ChangeMenu); answers 1.
int AlternaPagina(int pagina);

// Page buttons of the grid. Each belongs to the page it opens (the zap dialog's to the exit
// page) and is defined there.
int Menu1About(C_ParamBotones* params);
int Menu1FunGame(C_ParamBotones* params);
int Menu1FunVisual(C_ParamBotones* params);
int Menu1SongInfo(C_ParamBotones* params);
int Menu1Zap(C_ParamBotones* params);
int Menu1MultiFX(C_ParamBotones* params);
int Menu1InstrEdExt(C_ParamBotones* params);
int Menu1InstrEdExt2(C_ParamBotones* params);
int Menu1AdvEdit(C_ParamBotones* params);
int Menu1Mixer(C_ParamBotones* params);
int Menu1PatExt(C_ParamBotones* params);
int Menu1CPUScan(C_ParamBotones* params);
int Menu2OpDisco(C_ParamBotones* params);
int Menu2InstrEd(C_ParamBotones* params);
int Menu2SampleEd(C_ParamBotones* params);
int Menu2Synth(C_ParamBotones* params);
int Menu2Config(C_ParamBotones* params);
int Menu2Help(C_ParamBotones* params);
