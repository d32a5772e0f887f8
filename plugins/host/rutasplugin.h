// Where a library named by a song or an instrument file may come from: only the program's own
// plug-in folder and the configured effect and synth folders, by file name. A file cannot point
// the program at code beside it, in the current folder or on the network; the path stored in the
// file itself is never changed.
#pragma once

#include <string>
#include <vector>

// Full paths of the trusted folders, in search order (set at start-up and when the
// configuration changes).
void PonCarpetasPlugins(const std::vector<std::string>& carpetas);
const std::vector<std::string>& DameCarpetasPlugins();

// The file name of a stored path ("\\" and "/" both separate, a drive prefix is dropped); empty
// for a network path or a name that is no plain file name.
std::string NombrePluginGuardado(const char* guardado);

// Full path of the stored library inside the first trusted folder that holds it; empty when it
// is refused or in none of them.
std::string ResuelvePluginGuardado(const char* guardado);
