# The default configuration and keyboard files, written into the run directory by a generator
# built on the shell's own record and writers. The Windows build reads them under other names.
set(VX_RUN_DIR ${CMAKE_BINARY_DIR}/run)
if(WIN32)
  set(VX_CFG_FILES ${VX_RUN_DIR}/V@xor.cfg ${VX_RUN_DIR}/Keyb.cfg)
  set(VX_CFG_SWITCH --windows)
else()
  set(VX_CFG_FILES ${VX_RUN_DIR}/V@xorLinux.cfg ${VX_RUN_DIR}/KeybLinux.cfg)
  set(VX_CFG_SWITCH)
endif()

if(CMAKE_CROSSCOMPILING)
  # A build tool: it runs on the build machine, built there (cmake/windows.cmake).
  set(VX_GENCONFIG_COMMAND ${VX_HOST_GENCONFIG})
  set(VX_GENCONFIG_DEPENDS vx_host_tools ${VX_HOST_GENCONFIG})
else()
  add_executable(vx_genconfig ${CMAKE_CURRENT_LIST_DIR}/gen_config.cpp)
  target_link_libraries(vx_genconfig PRIVATE vx_shell)
  set(VX_GENCONFIG_COMMAND vx_genconfig)
  set(VX_GENCONFIG_DEPENDS vx_genconfig)
endif()

add_custom_command(
  OUTPUT ${VX_CFG_FILES}
  COMMAND ${VX_GENCONFIG_COMMAND} ${VX_RUN_DIR} ${VX_CFG_SWITCH}
  DEPENDS ${VX_GENCONFIG_DEPENDS}
  COMMENT "Generating the default configuration and keyboard files"
  VERBATIM
)
add_custom_target(vx_config_files ALL DEPENDS ${VX_CFG_FILES})
