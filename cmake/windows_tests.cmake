# The os layer's tests built for Windows (the rest of the suite runs on Linux), on GoogleTest
# compiled from Debian's sources of it (libgtest-dev) with the same toolchain.
set(PLONK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(${PLONK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(plonk_os_tests ${PROJECT_SOURCE_DIR}/tests/os/os_test.cpp)
target_link_libraries(plonk_os_tests PRIVATE plonk_os plonk_all_sources gtest_main)
set_target_properties(plonk_os_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
# Starts plonk.exe as Explorer does (no console, no standard handles), for the message boxes.
add_executable(start_detached ${PROJECT_SOURCE_DIR}/tests/windows/start_detached.cpp)
set_target_properties(start_detached PROPERTIES WIN32_EXECUTABLE TRUE
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(start_detached PRIVATE shell32)
# Reads a message box's texts back.
add_executable(window_text ${PROJECT_SOURCE_DIR}/tests/windows/window_text.cpp)
set_target_properties(window_text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(window_text PRIVATE shell32)
