// The help page and the song information page: two full-width pages of scrolling text.
#pragma once

#include "pages/fondo.h"
#include "shell/botones.h"

// Help texts read from the data pack; the subject button, the scroll buttons and bar and the
// exit button, then the current subject's text.
class CEnvMenuHelp : public CEnvMenuFondo {
public:
    CEnvMenuHelp() : CEnvMenuFondo(27, 28, 0, 0) {}
    void DrawGra() override;
};

// The song's name and counts, and its comment text with scroll buttons and bar.
class CEnvMenuSongInfo : public CEnvMenuFondo {
public:
    CEnvMenuSongInfo() : CEnvMenuFondo(31, 32, 0, 0) {}
    void DrawGra() override;
};

// ---- Help texts ----------------------------------------------------------------------------
constexpr int kNumHelpSubjects = 3;
// Data pack entries of the subjects 0, 1 and 2.
extern const char* const HelpFiles[kNumHelpSubjects];
// Lines a help text breaks at when it has no line end before.
constexpr int kAnchoLineaHelp = 74;
// Lines the help page shows at once, and how many of them the scroll range keeps on the page.
constexpr int kLineasVisiblesHelp = 17;
constexpr int kLineasPaginaHelp = 15;

// The subject shown and the first line shown.
extern int subjecthelp;
extern int helpdesp;

// Reads the three texts once: 0 when they are loaded, 1 when a file is missing from the data
// pack (the next call tries again from the first file).
int LoadHelpFiles();
// Forgets the texts, so that the next use reads the data pack again.
void DescargaHelpFiles();
// Text of a subject, or null while the texts are not loaded or out of range.
const char* DameHelpSubject(int subject);
// Lines of the current subject's text (0 while the texts are not loaded).
int GetNumLinesHelpText();
// Lines of a help text: one at every CR and every 74 characters without one.
int CuentaLineasHelp(const char* texto);
// Draws a help text from line `desp` on: 17 lines at x 170 from y 5. A line starting with '>'
// is a title (big font), one starting with '<' is highlighted; the mark is not printed.
void PrintText(const char* texto, int desp);

int SelectSubjectHelp(C_ParamBotones* params);  // first word: the subject
int AumentaHelpDesp(C_ParamBotones* params);
int DecrementaHelpDesp(C_ParamBotones* params);
int PonHelpDesp(C_ParamBotones* params);

// ---- Song information ----------------------------------------------------------------------
// Comment lines break here when they have no CR before.
constexpr int kAnchoLineaComentario = 51;
constexpr int kLineasVisiblesComentario = 16;
constexpr int kLineasPaginaComentario = 13;

// The first comment line shown.
extern int songinfodesp;

// Lines of a comment text: one at every CR and every 51 characters without one.
int GetNumLinesText2(const char* texto);
// Draws a comment text from line `desp` on: 16 lines at x 355 from y 21. The text is not changed.
void PrintText2(const char* texto, int desp);

int AumentaSongInfoDesp(C_ParamBotones* params);
int DecrementaSongInfoDesp(C_ParamBotones* params);
int PonSongInfoDesp(C_ParamBotones* params);

// The menu entries (and the pages' own exit buttons) that open and close the pages.
int Menu1SongInfo(C_ParamBotones* params);
int Menu2Help(C_ParamBotones* params);
