/*
 * Builds the contents of two packs, the data pack and the default skin, from constant texts,
 * computed tables and small drawn pictures. The helpers each return one entry's bytes, the
 * LlenaPack functions hand them to a CPackWriter under their pack names, and the larger pictures
 * come from AnyadeImagenesDatos and AnyadeImagenesSkin. The ConstruyePack functions wrap this with
 * a writer of their own and return the finished file, or an empty vector when an entry was
 * refused. The helpers keep no state between calls; only the writer gathers results, in the order
 * the entries are added.
 */
#include "assets/gen/contenido.h"

#include <cmath>
#include <string>

#include "assets/gen/fondos.h"
#include "assets/gen/fuentes.h"
#include "assets/gen/tgawriter.h"

namespace {

// Takes the bytes up to the terminating null, which is not stored. A plain literal, such as the
// skin's version text, picks this overload; joined help texts are std::string and go to the one
// further down.
std::vector<uint8_t> Texto(const char* t) {
    const std::string s(t);
    return std::vector<uint8_t>(s.begin(), s.end());
}

// The help texts of the data pack. Lines end with CR LF and stay within 73 characters, so the
// help page never cuts one; a line starting with '>' is a title (big font, 21 characters at
// most), one starting with '<' is highlighted. The fonts draw '$', '*', '+' and ',' as the
// pattern view's marks, so the texts do without them.

const char* const kAyudaEfectos[] = {
    ">Effect commands",
    "",
    "A cell holds a note; an instrument; a volume; an effect letter and a",
    "two-digit hex parameter xy (x the high digit and y the low one). The",
    "effect acts when the row is read; slides act again on every later tick",
    "of the row (ticks 1 to speed - 1). Where \"memory\" is said a parameter",
    "of 00 takes the last one the channel used. Volumes run from 00 to 80",
    "(hex). A semitone is 16 steps of the portamento effects.",
    "",
    "<0xy  Arpeggio",
    "      Plays the note / y semitones up / x semitones up: one a tick.",
    "<1xx  Portamento up",
    "      Pitch up xx/16 semitone a tick. Memory.",
    "<2xx  Portamento down",
    "      Pitch down xx/16 semitone a tick. Memory.",
    "<3xx  Tone portamento",
    "      Slides toward the cell's note by xx/16 semitone a tick without",
    "      playing it again. Memory.",
    "<4xy  Vibrato",
    "      Speed x and depth y (F swings about 1.8 semitones); a digit 0",
    "      keeps the last speed or depth.",
    "<5xy  Tone portamento and volume slide",
    "      Goes on with the last 3xx and slides the volume as Axy does.",
    "<6xy  Vibrato and volume slide",
    "      Goes on with the last 4xy and slides the volume as Axy does.",
    "<7xy  Tremolo",
    "      Speed x and depth y: the volume swings up to about 8 times y.",
    "      Memory.",
    "<8xx  Panning",
    "      00 left / 80 centre / FF right.",
    "<9xx  Sample offset",
    "      Starts the sample xx times 256 frames in. Memory.",
    "<Axy  Volume slide",
    "      Up 2x or down 2y a tick; set only one digit. Memory (shared",
    "      with 5xy and 6xy).",
    "<Bxx  Position jump",
    "      The next row is row 0 of order position xx.",
    "<Cxx  Set volume",
    "      00 to 80; more gives 80.",
    "<Dxy  Pattern break",
    "      The next pattern starts at row xy read as a decimal number",
    "      (D32 is row 32); D80 and up or y above 9 are read as hex.",
    "<E1x  Fine portamento up: pitch up x/16 semitone once.",
    "<E2x  Fine portamento down: pitch down x/16 semitone once.",
    "<E60  Marks the row a pattern loop goes back to.",
    "<E6x  Pattern loop: plays from the marked row x more times.",
    "<E9x  Retrigger: plays the note again every x ticks.",
    "<EAx  Fine volume slide up: volume up 2x once.",
    "<EBx  Fine volume slide down: volume down 2x once.",
    "<ECx  Note cut: volume 0 from tick x on.",
    "<EDx  Note delay: the note starts at tick x.",
    "<EEx  Pattern delay: the row is played x more times.",
    "<Fxx  Speed and tempo",
    "      01 to 1F ticks a row; 20 to FF beats a minute; F00 ends the song.",
    "<Gxy  Effect slot on or off",
    "      x 1 to 8 is slot 0 to 7 / A slot 8 / B slot 9; y 1 on / 0 off.",
    "<H0y  Instrument filter: y 1 switches it on and 0 off.",
    "<Ixx  Filter cut-off of the voice: xx/FF of the whole range.",
    "<Jxx  Filter resonance of the voice: xx/FF of the whole range.",
    "",
    "Only the first B and the first D of a row count (lowest channel).",
    "",
    ">Volume column",
    "",
    "00 to 80 sets the note's volume (80 is full); empty keeps it.",
    "Songs read from XM files also carry volume commands:",
    "  6x  volume down 2x a tick        7x  volume up 2x a tick",
    "  8x  volume down 2x once          9x  volume up 2x once",
    "  Cx  panning 16 times x",
    "The other XM volume commands are kept but do nothing.",
    "",
};

// This text follows the effects in data\effects.txt, so its title line is what separates the two
// on the page. The comma key is spelled out as "(comma)" because the font would draw the character
// itself as a pattern mark.
const char* const kAyudaTeclas[] = {
    ">Keys",
    "",
    "The default keys. The configuration utility changes them; they are",
    "kept in KeybLinux.cfg (Keyb.cfg on Windows).",
    "",
    "<Playing",
    "Right Ctrl          Play the song",
    "Ctrl-Enter          Play the song from the current position",
    "Ctrl-Alt Gr         Play the pattern",
    "Space               Stop / switch recording on and off",
    "Right Shift         Record the pattern",
    "Ctrl-4 / Shift-4    Play the note / the line under the cursor",
    "Shift-S             Solo the current instrument",
    "Ctrl-Shift-S        Solo the channel",
    "",
    "<Moving",
    "Cursor keys         Move the cursor",
    "Tab / Shift-Tab     Next / previous track",
    "Page Up / Down      16 lines up / down",
    "Home / End          First / last line",
    "F9 to F12           Lines 0 / 16 / 32 / 48",
    "Alt-Q W E R T Y U I Tracks 0 to 7",
    "Alt-A S D F G H J K Tracks 8 to 15",
    "Shift-Left / Right  Previous / next order position",
    "Ctrl-Left / Right   Previous / next pattern number",
    "",
    "<Notes",
    "Z S X D C V G B H N J M (comma) L   Piano from C of the octave",
    "Q 2 W 3 E R 5 T 6 Y 7 U I 9 O 0 P   Piano from C an octave higher",
    "F1 to F7            Octave 1 to 7",
    "Ctrl-Alt-F1 / F2    Octave down / up (Alt-Enter also down)",
    "Caps Lock           Note off",
    "0 to 9 and A to F   Digits of the instrument / volume / effect",
    "Grave / Shift-Grave Edit step up / down",
    "",
    "<Editing",
    "Delete              Delete the note or the volume",
    "Shift-Delete        Delete note / volume / instrument / effect",
    "Ctrl-Delete         Delete volume and effect",
    "Alt-Delete          Delete the effect",
    "Insert / Back       Insert a note / delete the one above",
    "Shift-Insert / Back Insert a line / delete the one above",
    "Shift-F3 F4 F5      Cut / copy / paste the track",
    "Ctrl-F3 F4 F5       Cut / copy / paste the pattern",
    "Alt-F3 F4 F5        Cut / copy / paste the block",
    "Shift-F1 / F2       Transpose the track down / up",
    "Ctrl-F1 / F2        Transpose the pattern down / up",
    "Alt-F1 / F2         Transpose the block down / up",
    "F7 / F8             The same with Shift / Ctrl / Alt for the current",
    "                    instrument only",
    "Shift / Ctrl / Alt-V  Scale the volumes in the track / pattern / block",
    "Alt-0 to 9          Write command/volume macro 0 to 9 at the cursor",
    "Alt-Shift-0 to 9    Keep the cell's command/volume as macro 0 to 9",
    "",
    "<Instruments",
    "Numpad 0            No instrument",
    "Numpad 1 to 8       Instrument 1 to 8 of the block",
    "NumLock and pad / - Instrument block 1 to 4 (the keys right of",
    "                    NumLock); with Shift block 5 to 8",
    "Right Enter         Change the instrument bank",
    "Shift-Up / Down     Previous / next instrument",
    "Numpad Del          Delete the instrument (Shift: the sample)",
    "",
    "<Pages",
    "Ctrl-A  Advanced edit        Ctrl-B  About",
    "Ctrl-C  Configuration        Ctrl-D  Disk operations",
    "Ctrl-H  Help                 Ctrl-I  Instrument editor",
    "Ctrl-M  Instrument ext.      Ctrl-P  Pattern",
    "Ctrl-S  Sample editor        Ctrl-X  Main screen",
    "Escape  Exit question",
    "",
    "<Sample editor",
    "Alt-A all / Alt-S show the range / Alt-Z zoom out / Alt-X cut /",
    "Alt-C copy / Alt-V paste / Alt-R crop to the range",
    "",
};

// Used twice, at the end of data\effects.txt and alone as data\bugs.txt, so an edit here changes
// both entries.
const char* const kAyudaLimites[] = {
    ">Known limits",
    "",
    "<Plug-ins",
    "The Linux build has no plug-in host: effect and synth plug-ins cannot",
    "be loaded and their slots stay empty; songs that use them play",
    "without them.",
    "<Effects",
    "Slides / vibrato / tremolo / arpeggio / retrigger / note cut and note",
    "delay act on ticks 1 to speed - 1: at speed 1 they do nothing; ECx or",
    "EDx with x at or above the speed never act.",
    "Vibrato and tremolo have the sine wave only; E0x E3x E4x E5x E7x E8x",
    "and EFx do nothing.",
    "Typing in the effect column enters effects 0 to F.",
    "A break row past the end of the next pattern starts it at row 0.",
    "<Files",
    "The MIDI export writes an empty file.",
    "<Screens",
    "The song information page counts no synths.",
    "A song has at most 64 channels.",
    "",
};

// The '<' lines are the questions, and the unmarked lines below each are its answer. Several
// answers repeat keys listed in kAyudaTeclas (Space, Right Ctrl, Grave, Ctrl-H), so a changed
// default key has to be changed in both tables.
const char* const kAyudaPreguntas[] = {
    ">Questions",
    "",
    "<How do I enter notes?",
    "Press Space to record; put the cursor in a note column and play the",
    "two piano rows of the keyboard. F1 to F7 choose the octave and",
    "Caps Lock writes a note off.",
    "<How do I hear what I wrote?",
    "Right Ctrl plays the song and Ctrl-Alt Gr the pattern; Space stops.",
    "<How far does the cursor move after a note?",
    "By the edit step: Grave raises it and Shift-Grave lowers it.",
    "<Where are the keys set?",
    "In KeybLinux.cfg (Keyb.cfg on Windows) written by the configuration",
    "utility. A key the file does not name keeps its default.",
    "<Where do skins go?",
    "In the Skins folder: one .vqs pack a skin.",
    "<What if the program fails?",
    "It tries to keep the song in backup.vqm before it ends.",
    "<How do I come back to this page?",
    "Ctrl-H opens and closes it.",
    "",
};

// Joins lines of a help text with CR LF, the line end the help page reads.
template <size_t N>
std::string Lineas(const char* const (&lineas)[N]) {
    // The array comes in by reference so that its length N is deduced; lines can be added to a
    // table without keeping a count anywhere.
    std::string t;
    for (const char* l : lineas) {
        t += l;
        // The last line gets its line end too. That lets LlenaPackDatos join whole texts with a
        // plain +: {"a", "b"} becomes "a", CR LF, "b", CR LF, and the next text begins on a fresh
        // line.
        t += "\r\n";
    }
    return t;
}

std::vector<uint8_t> Texto(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The about page's effect: a tunnel turning round the middle of its 342 x 104 frame. Per output
// pixel: the angle as 0..255 (the page halves it, so one turn of the tunnel spans 128 texture
// columns), the depth (nearer the middle is deeper), and a spare byte.
std::vector<uint8_t> TablaAcercaDe() {
    // The same size as data\aboutgfx.tga and the about page's well. The table has no header, so a
    // reader has to know these numbers: 342 * 104 * 3 = 106704 bytes, row by row from the top.
    constexpr int kAncho = 342, kAlto = 104;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<uint8_t> t;
    t.reserve(kAncho * kAlto * 3);
    for (int r = 0; r < kAlto; ++r)
        for (int j = 0; j < kAncho; ++j) {
            // The half pixel puts the centre between pixels, so dx runs from -170.5 to 170.5 and
            // neither difference is ever zero; atan2 never sees the undefined middle. Doubling dy
            // makes the tunnel's rings ellipses half as high as they are wide.
            const double dx = j - kAncho / 2 + 0.5, dy = (r - kAlto / 2 + 0.5) * 2.0;
            // Shifts atan2's range of -pi to pi to 0 to 1. A pixel just right of the middle gives
            // about 0.5 and is stored near 128; one straight above has a negative dy, gives about
            // 0.25 and is stored near 64.
            const double angulo = std::atan2(dy, dx) / (2.0 * kPi) + 0.5;
            const double distancia = std::sqrt(dx * dx + dy * dy);
            t.push_back(static_cast<uint8_t>(static_cast<int>(angulo * 256.0) & 0xFF));
            // The 8 keeps the quotient bounded near the middle. A corner, some 199 away, gives
            // 4096 / 207 = 19; at distance 8 the result is 256 and wraps to 0, and the innermost
            // pixels reach 449, stored as 193. The wrap is harmless because 256 is a multiple of
            // the texture's 32-row period.
            t.push_back(static_cast<uint8_t>(static_cast<int>(4096.0 / (distancia + 8.0)) & 0xFF));
            t.push_back(0);
        }
    return t;
}

// The tunnel's wall: 256 x 256 pixels of red, green, blue and a spare byte. Bands across and
// along it in blues and violets; it repeats every 64 columns and 32 rows, so the seams where the
// angle and the depth wrap do not show.
std::vector<uint8_t> TexturaAcercaDe() {
    // Both sides span the full range of a byte, so an index taken from the table cannot leave the
    // texture. At four bytes a pixel the entry is 262144 bytes, again without a header.
    constexpr int kLado = 256;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<uint8_t> t;
    t.reserve(kLado * kLado * 4);
    for (int y = 0; y < kLado; ++y)
        for (int x = 0; x < kLado; ++x) {
            // The periods 64 and 32 both divide 256, which makes opposite edges meet. Any new
            // period has to divide it as well, or a seam appears.
            const double a = std::sin(2.0 * kPi * x / 64.0), b = std::sin(2.0 * kPi * y / 32.0);
            const double v = 0.5 + 0.25 * a + 0.25 * b;  // 0 .. 1
            // Squares of 16 pixels, every other one dimmed to 0.8. This pattern repeats every 32
            // pixels both ways, so it fits inside the periods of the two sines.
            const bool cuadro = ((x / 16) + (y / 16)) % 2 == 0;
            const double luz = cuadro ? 1.0 : 0.8;
            // The factors are chosen within a byte: v = 1 at full light would give 190, 130 and
            // 255. At x = 0, y = 0 both sines are 0, v is 0.5 and the pixel becomes 77, 33, 172.
            // Raising a factor, the blue one above all, could push the value out of range before
            // the cast.
            t.push_back(static_cast<uint8_t>((40.0 + 150.0 * v * v) * luz));
            t.push_back(static_cast<uint8_t>((20.0 + 110.0 * v * v * v) * luz));
            t.push_back(static_cast<uint8_t>((90.0 + 165.0 * v) * luz));
            t.push_back(0);
        }
    return t;
}

// A one-pixel picture: how the skin names a colour.
std::vector<uint8_t> Color(uint8_t r, uint8_t g, uint8_t b) {
    // The colour is carried by the single pixel, so no alpha is needed and 24 bits are enough.
    CLienzo l(1, 1);
    l.Pon(0, 0, r, g, b);
    return l.TGA(24);
}

// The progress block of the loading screen: a filled square with a lighter edge.
std::vector<uint8_t> BloqueProgreso() {
    CLienzo l(8, 8);
    // The light square fills everything first; the 6 x 6 one on top leaves a one-pixel rim of it
    // showing.
    l.Rect(0, 0, 8, 8, 0x9C, 0xC8, 0xF0);
    l.Rect(1, 1, 6, 6, 0x3C, 0x78, 0xC8);
    return l.TGA(24);
}

// The channel mute mark, cut into narrower variants by taking every n-th column: a bar with a
// transparent surround, its dark outline kept visible.
std::vector<uint8_t> MarcaMute() {
    CLienzo l(64, 12);
    // The whole canvas is cleared with alpha 0 first, then the dark bar and the red one are laid
    // inside it, each a pixel smaller on every side. Thinning the columns can drop the one-column
    // outline at the left or right end, but the dark rows above and below the red run through all
    // its columns and survive.
    l.Rect(0, 0, 64, 12, 0, 0, 0, 0);
    l.Rect(1, 2, 62, 8, 0, 0, 0);
    l.Rect(2, 3, 60, 6, 0xD0, 0x40, 0x30);
    // 32 bits, unlike the other pictures made here, because the transparent surround lives in the
    // alpha channel.
    return l.TGA(32);
}

}  // namespace

bool LlenaPackDatos(CPackWriter& pack) {
    // In each line below the call stands before "&& ok", so it runs even after an earlier refusal
    // and ok stays false from then on. Written the other way round, the first refusal would skip
    // the remaining entries.
    bool ok = true;
    // The help page has a button for the first text only, so it carries the keys and the
    // limits too.
    ok = pack.Anyade("data\\effects.txt",
                     Texto(Lineas(kAyudaEfectos) + Lineas(kAyudaTeclas) + Lineas(kAyudaLimites))) && ok;
    ok = pack.Anyade("data\\bugs.txt", Texto(Lineas(kAyudaLimites))) && ok;
    ok = pack.Anyade("data\\faqs.txt", Texto(Lineas(kAyudaPreguntas))) && ok;
    ok = pack.Anyade("data\\rect.tga", BloqueProgreso()) && ok;
    // Adds the start picture, the mouse pointer and the about page's first frame, with its own
    // result folded in the same way.
    ok = AnyadeImagenesDatos(pack) && ok;
    ok = pack.Anyade("data\\abouttable.raw", TablaAcercaDe()) && ok;
    ok = pack.Anyade("data\\abouttexture.raw", TexturaAcercaDe()) && ok;
    return ok;
}

bool LlenaPackSkin(CPackWriter& pack) {
    bool ok = true;
    // Has to stay the first call, since the version entry must open every skin. Its name is what
    // the start-up looks for; the text inside is only a description.
    ok = pack.Anyade(kEntradaVersionSkin, Texto("V@xor Tracker default skin\r\n")) && ok;
    // Each of these six entries is a one-pixel picture, so changing a colour of the skin means
    // changing just the three bytes given here.
    ok = pack.Anyade("skin\\Colors\\font1.tga", Color(0xE8, 0xE8, 0xE8)) && ok;
    ok = pack.Anyade("skin\\Colors\\font2.tga", Color(0x9C, 0xC8, 0xF0)) && ok;
    ok = pack.Anyade("skin\\Colors\\font3.tga", Color(0xF0, 0xC0, 0x50)) && ok;
    ok = pack.Anyade("skin\\Colors\\lines.tga", Color(0x60, 0xD0, 0x80)) && ok;
    ok = pack.Anyade("skin\\Colors\\points.tga", Color(0xF0, 0x60, 0x50)) && ok;
    ok = pack.Anyade("skin\\Colors\\Selection.tga", Color(0x30, 0x48, 0x70)) && ok;
    ok = pack.Anyade("skin\\Misc\\chanmut.tga", MarcaMute()) && ok;
    // StdBig and Std are both made with width 8 and differ only in the second argument; the other
    // fonts differ by width, from 5 for Mini to 28 for Bigger.
    ok = pack.Anyade("skin\\Fonts\\StdBig.tga", FuenteTGA(8, true)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Std.tga", FuenteTGA(8)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Small.tga", FuenteTGA(7)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Mini.tga", FuenteTGA(5)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Big.tga", FuenteTGA(12)) && ok;
    ok = pack.Anyade("skin\\Fonts\\Bigger.tga", FuenteTGA(28)) && ok;
    ok = AnyadeImagenesSkin(pack) && ok;
    return ok;
}

std::vector<uint8_t> ConstruyePackDatos() {
    CPackWriter pack;
    // One refused entry discards the whole pack: the half-filled writer is dropped with the
    // function and the caller sees an empty vector, never a pack with a gap.
    if (!LlenaPackDatos(pack)) return {};
    return pack.Construye();
}

std::vector<uint8_t> ConstruyePackSkin() {
    // A new writer for each call, so the skin's version entry really is the first one and nothing
    // from the data pack can slip in.
    CPackWriter pack;
    if (!LlenaPackSkin(pack)) return {};
    return pack.Construye();
}
