# The Windows side of the project, for a tree configured with one of the mingw tool chains.
#
# The deliverables tree (32-bit, build-win/): the Windows programs and libraries that exist, the
# data pack, default skin and configuration files made by generators that run on the build
# machine, and `cmake --install` laying out the program as a user receives it. With
# VX_BUILD_TESTS it also builds the test tree (64-bit, build-win/x64/) and lists its tests, so
# `ctest --test-dir build-win` runs them under wine.
#
# The test tree (VX_WIN_TESTS_ONLY): the Windows platform code and its tests.
#
# A new deliverable joins the deliverables tree below with an install() rule: programs to ".",
# plug-in libraries to ${VX_DIST_PLUGINS_DIR}.

set(VX_DIST_PLUGINS_DIR Plugins CACHE STRING "The program's own plug-in folder, inside the program folder")

# One wine prefix for every program the build runs under wine; the test tree uses its parent's.
set(VX_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The build's private wine prefix")
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh --wineprefix=${VX_WINEPREFIX})

if(VX_WIN_TESTS_ONLY)
  enable_testing()
  set(VX_WIN_TESTS_REGISTER ON)
  # The effect libraries beside the host tests, which find them from their own folder.
  set(VX_FX_OUTPUT_DIR ${CMAKE_BINARY_DIR}/tests/win/Plugins)
  add_subdirectory(plugins)
  # The engine, for the tests of the sound outputs under it.
  add_subdirectory(engine)
  # The Winamp input plug-in, 64-bit here, for its test player.
  add_subdirectory(winamp)
  # The shell, for the tracker built again as a 64-bit program that wine runs here.
  add_subdirectory(shell)
  include(${CMAKE_CURRENT_LIST_DIR}/tracker_win.cmake)
  add_subdirectory(tests/win)
  # The configuration utility and the keyboard viewer built 64-bit, for their tests under wine.
  add_subdirectory(tools)
  add_subdirectory(tests/tools/win)
  return()
endif()

include(ExternalProject)

# Generators of the default files. A folder holding vx_genpacks and vx_genconfig already built
# for this machine (a Linux test build) saves building them again.
set(VX_HOST_TOOLS_DIR "" CACHE PATH "Folder with vx_genpacks, vx_genconfig and vx_genbanners built for the build machine")
if(VX_HOST_TOOLS_DIR AND EXISTS ${VX_HOST_TOOLS_DIR}/vx_genpacks AND EXISTS ${VX_HOST_TOOLS_DIR}/vx_genconfig
   AND EXISTS ${VX_HOST_TOOLS_DIR}/vx_genbanners)
  set(VX_HOST_GENPACKS ${VX_HOST_TOOLS_DIR}/vx_genpacks)
  set(VX_HOST_GENCONFIG ${VX_HOST_TOOLS_DIR}/vx_genconfig)
  set(VX_HOST_GENBANNERS ${VX_HOST_TOOLS_DIR}/vx_genbanners)
  add_custom_target(vx_host_tools)
else()
  set(VX_HOST_BIN ${CMAKE_BINARY_DIR}/host)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    # $(MAKE) shares the outer build's job slots.
    set(VX_HOST_BUILD $(MAKE))
  else()
    set(VX_HOST_BUILD ${CMAKE_COMMAND} --build <BINARY_DIR> --target)
  endif()
  set(VX_HOST_GENPACKS ${VX_HOST_BIN}/assets/vx_genpacks)
  set(VX_HOST_GENCONFIG ${VX_HOST_BIN}/assets/vx_genconfig)
  set(VX_HOST_GENBANNERS ${VX_HOST_BIN}/assets/vx_genbanners)
  ExternalProject_Add(vx_host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${VX_HOST_BIN}
    # No tool chain file: the build machine's own compilers.
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DVX_BUILD_TESTS=OFF
    BUILD_COMMAND ${VX_HOST_BUILD} vx_genpacks vx_genconfig vx_genbanners
    BUILD_BYPRODUCTS ${VX_HOST_GENPACKS} ${VX_HOST_GENCONFIG} ${VX_HOST_GENBANNERS}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    STEP_TARGETS build)
endif()
add_subdirectory(assets)
# The audio and visual effect libraries.
add_subdirectory(plugins)
# tracker.exe over the engine and the shell.
add_subdirectory(engine)
add_subdirectory(shell)
include(${CMAKE_CURRENT_LIST_DIR}/tracker_win.cmake)
install(TARGETS tracker RUNTIME DESTINATION .)
# The Winamp input plug-in, with its own copy of the engine.
add_subdirectory(winamp)
# The configuration utility and the keyboard viewer.
add_subdirectory(tools)

# The layout a user receives: cmake --install build-win --prefix build-win/dist.
install(FILES ${CMAKE_BINARY_DIR}/run/V@xor.dat ${CMAKE_BINARY_DIR}/run/V@xor.cfg ${CMAKE_BINARY_DIR}/run/Keyb.cfg
  DESTINATION .)
install(FILES ${CMAKE_BINARY_DIR}/run/Skins/Default.vqs DESTINATION Skins)
install(DIRECTORY DESTINATION ${VX_DIST_PLUGINS_DIR})
install(TARGETS ${VX_FX_LIBRERIAS} LIBRARY DESTINATION ${VX_DIST_PLUGINS_DIR} RUNTIME DESTINATION ${VX_DIST_PLUGINS_DIR})
install(TARGETS ${VX_VIS_LIBRERIAS} LIBRARY DESTINATION ${VX_DIST_PLUGINS_DIR} RUNTIME DESTINATION ${VX_DIST_PLUGINS_DIR})
# A Winamp plug-in, not one of the program's: it goes beside the program, and finds the effect
# libraries a module names in the program's plug-in folder next to it.
install(TARGETS in_vexor LIBRARY DESTINATION . RUNTIME DESTINATION .)
install(TARGETS setupdesk keyviewer RUNTIME DESTINATION .)

if(VX_BUILD_TESTS)
  # The same tests built 32-bit, only to show that the deliverables' code links in that layout:
  # wine runs 32-bit programs only where the kernel starts 32-bit Linux processes, so the tests
  # that run are the 64-bit ones below.
  set(VX_WIN_TESTS_REGISTER OFF)
  add_subdirectory(tests/win)

  set(VX_WIN_TEST_BIN ${CMAKE_BINARY_DIR}/x64)
  # The Linux tracker beside the generators, when a Linux test build made them: the end-to-end
  # tests compare the two trackers' frames and saves.
  set(VX_TRACKER_SDL_ARGS)
  if(VX_HOST_TOOLS_DIR)
    get_filename_component(vx_sdl_run ${VX_HOST_TOOLS_DIR}/../run ABSOLUTE)
    set(VX_TRACKER_SDL_ARGS -DVX_TRACKER_SDL=${vx_sdl_run}/tracker-sdl -DVX_SDL_RUN_DIR=${vx_sdl_run})
  endif()
  ExternalProject_Add(vx_win_tests
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${VX_WIN_TEST_BIN}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE} -DVX_BUILD_TESTS=ON -DVX_WIN_TESTS_ONLY=ON
      -DVX_WINEPREFIX=${VX_WINEPREFIX} -DVX_HOST_GENBANNERS=${VX_HOST_GENBANNERS}
      -DVX_WIN_RUN_DIR=${CMAKE_BINARY_DIR}/run ${VX_TRACKER_SDL_ARGS}
    CMAKE_CACHE_ARGS -DCMAKE_TOOLCHAIN_FILE:FILEPATH=${PROJECT_SOURCE_DIR}/cmake/x86_64-w64-mingw32.cmake
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON)
  # The test tree draws the tools' pictures with the build machine's generator; the 64-bit
  # tracker's own folder takes the generated data pack, skin and settings.
  add_dependencies(vx_win_tests vx_host_tools vx_packs vx_config_files)
  enable_testing()
  file(WRITE ${CMAKE_BINARY_DIR}/vx_win_tests.cmake
    "if(EXISTS \"${VX_WIN_TEST_BIN}/CTestTestfile.cmake\")\n  subdirs(\"${VX_WIN_TEST_BIN}\")\nendif()\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/vx_win_tests.cmake)
endif()
