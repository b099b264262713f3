#pragma once
// The suite folder: the one folder holding connections.ini, Zintova.dat and
// Bill.ini, shared with the suite's other programs.
#include <filesystem>

namespace avgcost {

// Names the suite folder outright, for any copy of the programs.
inline constexpr const char* kSuiteFolderVariable = "AVGCOST_SUITE_DIR";

// The first of:
//  1. the folder AVGCOST_SUITE_DIR names, when it is set and not empty;
//  2. the executable's folder, when the program runs from anywhere but the
//     installed bin folder (a build tree, a copied folder) - as on the
//     suite's own machines;
//  3. for an installed program, the user's own folder
//     $XDG_CONFIG_HOME/avgcost-reset (~/.config/avgcost-reset), when it
//     exists;
//  4. the system folder, /etc/avgcost-reset for a package.
// Only existence is checked: a folder is chosen whole, never file by file.
std::filesystem::path SuiteFolder();

// The folder of the running executable.
std::filesystem::path RunningExecutableFolder();

// The installed programs' system suite folder (/etc/avgcost-reset).
std::filesystem::path SystemSuiteFolder();

}  // namespace avgcost
