// Song times and titles as the player shows them: the length of a song from its order list, the
// pattern a seek lands on, and the titles of the playlist. Pure code, the same in every build.
#pragma once

#include <cstdint>
#include <string>

class C_Cancion;

namespace VexorWinamp {

// The output always runs at this rate: positions are counted in its frames.
constexpr int kRate = 44100;
// Titles never pass this many characters (the player's buffer takes one more, for the end).
constexpr size_t kMaxTitulo = 255;

// Whole milliseconds of a frame count, and the first frame count that reaches a time (so that
// MsDeFrames(FramesDeMs(ms)) == ms).
int64_t MsDeFrames(int64_t frames);
int64_t FramesDeMs(int64_t ms);

}  // namespace VexorWinamp

// Length of the order list played straight through, in whole milliseconds: every row lasts
// max(speed, 1) / (BPM x 0.4) seconds; missing patterns count nothing; jumps, breaks and tempo
// changes inside the patterns are not followed. 0 without a song or with a BPM below 1.
int GetSongLengthMs(C_Cancion* song);

// The order entry whose rows hold target ms (from its start up to, not including, its end, both in whole ms), at
// its first row, and its start time in ms, which is returned. A target outside the song, a
// missing song or a BPM below 1 give entry 0, row 0 and time 0.
int FindSeekPosition(C_Cancion* song, int target, int* order, int* row);

namespace VexorWinamp {

// The name part of a path: what follows its last "\" or "/".
std::string NombreDeRuta(const char* ruta);

// A file of the playlist that is not playing: its name part, capped.
std::string TituloFichero(const char* ruta);

// The playing song: "name (file)" when the song's name holds anything but blanks, else
// "(file)"; capped.
std::string TituloSonando(const char* nombrecancion, const char* rutaactual);

// Copies a title into the player's buffer with its end marker (kMaxTitulo + 1 bytes at most).
void CopiaTitulo(char* destino, const std::string& titulo);

}  // namespace VexorWinamp
