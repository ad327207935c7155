# `make package`: the Debian package plonk_VERSION_ARCH.deb, made by CPack from what
# cmake/install.cmake installs. The Makefile configures it as Debian lays out games
# (prefix /usr, binaries in /usr/games); the dependencies come from dpkg-shlibdeps.
if(EMSCRIPTEN)
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME plonk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Plonkatronicwhizzle developers")
set(CPACK_PACKAGE_CONTACT
    "The Plonkatronicwhizzle developers <plonkatronicwhizzle@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "paddle-and-ball arcade game")
# Wrapped for 80-column terminals, as Debian asks; a blank line separates paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Keep the ball in play with the paddle, knock bricks out of the wall and send"
       "the ball up through a hole in the wall to win the level. Four stages of four"
       "levels, with lasers, missiles and a warp to the last level as prizes, on a"
       "320x200 256-colour screen with square-wave speaker tones. Plays with the"
       "keyboard or a gamepad."
       ""
       "The package also holds plonk-replay, which runs the same game on a virtual"
       "clock from a script of key presses and writes screenshots, state dumps,"
       "animations and the sound: for tests, bug reports and replaying games"
       "recorded with plonk --record.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PLONK_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The videos open FFmpeg's libraries by name when one is written, so dpkg-shlibdeps does not
# see them; the game plays without them, and a video says what is missing.
if(PLONK_HAVE_VIDEO)
  string(REGEX MATCH "^[0-9]+" _plonk_avcodec "${FFMPEG_libavcodec_VERSION}")
  string(REGEX MATCH "^[0-9]+" _plonk_avformat "${FFMPEG_libavformat_VERSION}")
  string(REGEX MATCH "^[0-9]+" _plonk_avutil "${FFMPEG_libavutil_VERSION}")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "libavcodec${_plonk_avcodec} | libavcodec-extra${_plonk_avcodec}, libavformat${_plonk_avformat}, libavutil${_plonk_avutil}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
