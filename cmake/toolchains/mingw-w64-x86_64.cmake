# Cross-compiling for 64-bit Windows with Debian's MinGW-w64, the POSIX-threads variant (its
# libstdc++ has std::thread and std::mutex on winpthreads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PLONK_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PLONK_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PLONK_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PLONK_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${PLONK_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${PLONK_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the compiler's own root and from the dependencies built
# for it (PLONK_WINDOWS_DEPS); programs (pkg-config, python) from the build machine.
if(DEFINED ENV{PLONK_WINDOWS_DEPS} AND NOT PLONK_WINDOWS_DEPS)
  set(PLONK_WINDOWS_DEPS $ENV{PLONK_WINDOWS_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${PLONK_MINGW_TRIPLE} ${PLONK_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Tests and try-runs run the programs under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PLONK_WINDOWS_DEPS)
