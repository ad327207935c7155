# `cmake --install`: the game and the headless runner, their man pages and the runner's contract
# (docs/replay.md), the desktop entry, the
# icons (made from the game's own warp icon by tools/make_icon.py), the AppStream metainfo and
# the licence. `make package` installs the same into the Debian package, binaries in games/.
include(GNUInstallDirs)

option(PLONK_INSTALL_LICENSE
       "Install LICENSE and NOTICE with the docs (a Debian package's copyright file points to /usr/share/common-licenses instead)"
       ON)

install(TARGETS plonk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(_plonk_pages plonk)
if(TARGET plonk-replay)
  install(TARGETS plonk-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  list(APPEND _plonk_pages plonk-replay)
endif()

# Man pages and the changelog compressed as Debian has them (man reads both), when installing,
# so that any build can be installed; -n keeps the archive the same from build to build.
find_program(PLONK_GZIP gzip)
set(_plonk_docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/plonk)
function(plonk_install_compressed source destination)
  get_filename_component(name ${source} NAME)
  if(PLONK_GZIP)
    set(packed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
    install(CODE "
      file(MAKE_DIRECTORY \"${PROJECT_BINARY_DIR}/compressed\")
      execute_process(COMMAND \"${PLONK_GZIP}\" -9nc \"${source}\" OUTPUT_FILE \"${packed}\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"cannot compress ${source}\")
      endif()")
    install(FILES ${packed} DESTINATION ${destination})
  else()
    install(FILES ${source} DESTINATION ${destination})
  endif()
endfunction()
foreach(page ${_plonk_pages})
  plonk_install_compressed(${PROJECT_SOURCE_DIR}/man/${page}.6 ${CMAKE_INSTALL_MANDIR}/man6)
endforeach()
plonk_install_compressed(${PROJECT_SOURCE_DIR}/data/changelog ${_plonk_docs})
# The runner's full contract, which its man page points to.
if(TARGET plonk-replay)
  plonk_install_compressed(${PROJECT_SOURCE_DIR}/docs/replay.md ${_plonk_docs})
endif()

install(FILES ${PROJECT_SOURCE_DIR}/data/${PLONK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/${PLONK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${size}/${PLONK_APP_ID}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/copyright DESTINATION ${_plonk_docs})
if(PLONK_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/NOTICE
          DESTINATION ${_plonk_docs})
endif()
