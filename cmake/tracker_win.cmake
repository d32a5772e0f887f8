# tracker.exe: the Windows entry, window, DirectInput keyboard and DirectDraw video over the
# portable shell, the engine and the library effect host.
add_library(vx_tracker_win OBJECT
  ${PROJECT_SOURCE_DIR}/platform/win/ventana_win.cpp
  ${PROJECT_SOURCE_DIR}/platform/win/ddvideo_win.cpp
)
target_link_libraries(vx_tracker_win PUBLIC vx_shell vx_engine vx_platform_win vx_teclado_win ddraw dxguid gdi32 user32)

add_executable(tracker WIN32
  ${PROJECT_SOURCE_DIR}/platform/win/main_win.cpp
  ${PROJECT_SOURCE_DIR}/platform/win/tracker.rc
  ${VX_FXHOST_SOURCES}
)
target_link_libraries(tracker PRIVATE vx_tracker_win)

# The test tree runs this tracker as a 64-bit program (wine here cannot start 32-bit ones): it gets
# a folder laid out like the user's, from the deliverables tree's generated files.
if(VX_WIN_TESTS_ONLY AND VX_WIN_RUN_DIR)
  set(VX_DIST64_DIR ${CMAKE_BINARY_DIR}/dist64)
  set(VX_FX_LIBRERIAS_FILES)
  foreach(lib ${VX_FX_LIBRERIAS})
    list(APPEND VX_FX_LIBRERIAS_FILES $<TARGET_FILE:${lib}>)
  endforeach()
  add_custom_target(tracker_dist64 ALL
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_DIST64_DIR}/Skins ${VX_DIST64_DIR}/${VX_DIST_PLUGINS_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy ${VX_WIN_RUN_DIR}/V@xor.dat ${VX_WIN_RUN_DIR}/V@xor.cfg ${VX_WIN_RUN_DIR}/Keyb.cfg
      $<TARGET_FILE:tracker> ${VX_DIST64_DIR}/
    COMMAND ${CMAKE_COMMAND} -E copy ${VX_WIN_RUN_DIR}/Skins/Default.vqs ${VX_DIST64_DIR}/Skins/
    COMMAND ${CMAKE_COMMAND} -E copy ${VX_FX_LIBRERIAS_FILES} ${VX_DIST64_DIR}/${VX_DIST_PLUGINS_DIR}/
    DEPENDS tracker ${VX_FX_LIBRERIAS}
    VERBATIM)
endif()
