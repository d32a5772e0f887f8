# The two dialog programs. Their pictures come from the project's generator, run on the build
# machine (VX_HOST_GENBANNERS) into a folder that the resource compiler searches.
if(NOT VX_HOST_GENBANNERS)
  message(FATAL_ERROR "The Windows tools need VX_HOST_GENBANNERS, the banner generator built for this machine")
endif()
set(VX_BANNERS_DIR ${CMAKE_BINARY_DIR}/banners)
set(VX_BANNERS
  ${VX_BANNERS_DIR}/setupdesk_banner.bmp ${VX_BANNERS_DIR}/setupdesk.ico
  ${VX_BANNERS_DIR}/keyviewer_banner.bmp ${VX_BANNERS_DIR}/keyviewer_about.bmp ${VX_BANNERS_DIR}/keyviewer.ico)
set(VX_BANNERS_DEPENDS ${VX_HOST_GENBANNERS})
if(TARGET vx_host_tools)
  list(APPEND VX_BANNERS_DEPENDS vx_host_tools)
endif()
add_custom_command(
  OUTPUT ${VX_BANNERS}
  COMMAND ${VX_HOST_GENBANNERS} ${VX_BANNERS_DIR}
  DEPENDS ${VX_BANNERS_DEPENDS}
  COMMENT "Drawing the banners and icons of the configuration utility and the keyboard viewer"
  VERBATIM
)
add_custom_target(vx_banners DEPENDS ${VX_BANNERS})

foreach(rc setupdesk/setupdesk.rc keyviewer/keyviewer.rc)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/${rc} PROPERTIES OBJECT_DEPENDS "${VX_BANNERS}")
endforeach()

add_executable(setupdesk WIN32
  setupdesk/setupdesk.cpp
  setupdesk/setupdesk.rc
)
# Shortcuts are captured through the tracker's own keyboard device and its scan-code table.
target_link_libraries(setupdesk PRIVATE vx_setupcore vx_teclado_win dsound winmm shell32 ole32 comctl32 user32 gdi32)
target_include_directories(setupdesk PRIVATE ${VX_BANNERS_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/setupdesk)
add_dependencies(setupdesk vx_banners)

add_executable(keyviewer WIN32
  keyviewer/keyviewer.cpp
  keyviewer/keyviewer.rc
)
target_link_libraries(keyviewer PRIVATE vx_visorteclas comctl32 shell32 user32 gdi32)
target_include_directories(keyviewer PRIVATE ${VX_BANNERS_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/keyviewer)
add_dependencies(keyviewer vx_banners)
