// Writes the default configuration file and keyboard file of the tracker into a folder, from the
// same record and writer the tracker uses, so the shipped files can never disagree with the
// program's defaults.
//   vx_genconfig <folder>            "V@xorLinux.cfg" and "KeybLinux.cfg"
//   vx_genconfig <folder> --windows  "V@xor.cfg" and "Keyb.cfg"
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "shell/cfgtracker.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--windows") != 0)) {
        std::fprintf(stderr, "usage: %s <folder> [--windows]\n", argv[0]);
        return 2;
    }
    const bool windows = argc == 3;
    const std::filesystem::path carpeta(argv[1]);
    std::error_code ec;
    std::filesystem::create_directories(carpeta, ec);
    if (ec) {
        std::fprintf(stderr, "can't create %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }
    const std::string cfg = (carpeta / (windows ? kNombreCfgWindows : kNombreCfgLinux)).string();
    const std::string keyb = (carpeta / (windows ? kNombreKeybWindows : kNombreKeybLinux)).string();

    CCfgTracker config;
    config.Init();
    if (config.Save(cfg.c_str(), keyb.c_str()) != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[1], config.DameError());
        return 1;
    }
    return 0;
}
