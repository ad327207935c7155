# `cmake --install`: the game and the headless runner, with the game's desktop entry and icon.
# (data/plonk.png is made from the game's own warp icon by tools/make_icon.py.)
include(GNUInstallDirs)

install(TARGETS plonk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET plonk-replay)
  install(TARGETS plonk-replay RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/data/plonk.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/data/plonk.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
