# tracker.exe: the Windows entry, window, DirectInput keyboard and DirectDraw video over the
# portable shell, the engine and the library effect host.
add_library(vx_tracker_win OBJECT
  ${PROJECT_SOURCE_DIR}/platform/win/ventana_win.cpp
  ${PROJECT_SOURCE_DIR}/platform/win/diinput_win.cpp
  ${PROJECT_SOURCE_DIR}/platform/win/ddvideo_win.cpp
)
target_link_libraries(vx_tracker_win PUBLIC vx_shell vx_engine vx_platform_win dinput ddraw dxguid gdi32 user32)

add_executable(tracker WIN32
  ${PROJECT_SOURCE_DIR}/platform/win/main_win.cpp
  ${PROJECT_SOURCE_DIR}/platform/win/tracker.rc
  ${VX_FXHOST_SOURCES}
)
target_link_libraries(tracker PRIVATE vx_tracker_win)
