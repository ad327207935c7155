# The Windows build (cross-compiled with MinGW-w64, see cmake/toolchains/): SDL2, libpng, zlib
# and giflib are the static libraries tools/windows/deps.sh builds from Debian's sources, and
# the programs carry their C, C++ and threads runtimes, so the folder needs no DLL.
enable_language(RC)  # the icon and version of plonk.exe
find_package(SDL2 CONFIG REQUIRED)
# Under the name the Linux build finds it by (pkg-config's sdl2).
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)
# main is ours (plonk.exe is a window program with an ordinary main), not SDL2main's.
target_compile_definitions(PkgConfig::SDL2 INTERFACE SDL_MAIN_HANDLED)

# The C library's printf as C99 has it, as on Linux, not the system DLL's.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
# localtime_r, which MinGW's time.h gives with the POSIX thread-safe functions.
add_compile_definitions(_POSIX_THREAD_SAFE_FUNCTIONS=200112L)
# No link time and no build folder's path in the executables (file names in assertions), so
# the same sources give the same files wherever they are built.
add_link_options(-static -Wl,--no-insert-timestamp)
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
if(PLONK_WINDOWS_DEPS)
  add_compile_options(-ffile-prefix-map=${PLONK_WINDOWS_DEPS}=deps)
endif()
