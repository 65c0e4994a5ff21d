// The program under test, as built beside this suite.
#pragma once

#include <filesystem>

inline const std::filesystem::path kExe = MS_MIRRORSHOT_EXE;
