# Windows build: the program, the Win32 adapter tests, the end-to-end driver and the benchmark's floor.
# Everything is linked statically so the .exe needs no DLL beyond Windows' own.
set(WIN_LIBS wininet gdiplus comctl32 shlwapi shell32 ole32 uuid gdi32 user32 advapi32 crypt32 version)
set(STATIC_FLAGS -static -static-libgcc -static-libstdc++)

file(GLOB WIN32_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/win32/*.cpp)
list(FILTER WIN32_SOURCES EXCLUDE REGEX ".*/winmain\\.cpp$")
add_library(orvane_win32 STATIC ${WIN32_SOURCES})
target_link_libraries(orvane_win32 PUBLIC orvane_core ${WIN_LIBS})
target_compile_definitions(orvane_core PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 _WIN32_IE=0x0800)

add_executable(OrvanePurchase WIN32 src/win32/winmain.cpp res/orvane.rc)
target_include_directories(OrvanePurchase PRIVATE ${CMAKE_SOURCE_DIR}/res)
target_link_libraries(OrvanePurchase PRIVATE orvane_win32)
target_link_options(OrvanePurchase PRIVATE ${STATIC_FLAGS} -mwindows)

# A vendor's signed build signs the program as it is linked (and relinks when the signing settings
# change, so the file is always signed as configured); the installer signs itself and its uninstaller.
include(cmake/signing.cmake)
set_property(TARGET OrvanePurchase APPEND PROPERTY LINK_DEPENDS ${ORVANE_SIGN_DEPENDS})
if(ORVANE_SIGN)
  add_custom_command(TARGET OrvanePurchase POST_BUILD
    COMMAND ${ORVANE_SIGN} $<TARGET_FILE:OrvanePurchase> ${ORVANE_PRODUCT_NAME}
    COMMENT "Signing OrvanePurchase.exe"
    VERBATIM)
endif()

# Win32 adapter tests: each file in tests/win32 is a console program run under Wine.
file(GLOB WIN32_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win32/*.cpp)
foreach(src ${WIN32_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win32 ${CMAKE_SOURCE_DIR}/res)
  # A test that needs resources of its own (a dialog template) has NAME.rc beside it.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win32/${name}.rc)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/win32/${name}.rc)
  endif()
  target_link_libraries(${name} PRIVATE orvane_win32)
  target_link_options(${name} PRIVATE ${STATIC_FLAGS})
endforeach()

# End-to-end driver and helpers (each .cpp in tests/e2e/tools is one program).
file(GLOB E2E_TOOL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/tools/*.cpp)
foreach(src ${E2E_TOOL_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE ${WIN_LIBS})
  target_link_options(${name} PRIVATE ${STATIC_FLAGS})
endforeach()

# The floor of the start-up benchmark (tools/bench/startup_bench.sh): one dialog and nothing else,
# linked like the program.
add_executable(floor_dialog WIN32 tools/bench/floor_dialog.cpp)
target_link_libraries(floor_dialog PRIVATE user32)
target_link_options(floor_dialog PRIVATE ${STATIC_FLAGS} -mwindows)

# The installer, OrvanePurchase-Setup-VERSION.exe beside the program, built with makensis (Debian's
# nsis package) from installer/orvane.nsi whenever the program changes. A vendor's release build
# (its own store host and ports) gets its own installer the same way.
find_program(MAKENSIS makensis)
if(MAKENSIS)
  set(ORVANE_SETUP ${CMAKE_BINARY_DIR}/OrvanePurchase-Setup-${PROJECT_VERSION}.exe)
  set(nsis_sign)
  if(ORVANE_SIGN)
    # makensis runs this through the shell with the file and a description after it.
    set(nsis_sign "-DSIGN=\"${CMAKE_COMMAND}\" -P \"${ORVANE_SIGN_SETTINGS}\"")
  endif()
  add_custom_command(
    OUTPUT ${ORVANE_SETUP}
    COMMAND ${MAKENSIS} -V2 -NOCD
            -DVERSION=${PROJECT_VERSION} "-DPUBLISHER=${ORVANE_PUBLISHER}" "-DPRODUCT=${ORVANE_PRODUCT_NAME}"
            -DPROGRAM=$<TARGET_FILE:OrvanePurchase> -DICON=${CMAKE_SOURCE_DIR}/res/orvane.ico
            -DOUTFILE=${ORVANE_SETUP} ${nsis_sign} ${CMAKE_SOURCE_DIR}/installer/orvane.nsi
    DEPENDS OrvanePurchase ${CMAKE_SOURCE_DIR}/installer/orvane.nsi ${CMAKE_SOURCE_DIR}/res/orvane.ico
            ${ORVANE_SIGN_DEPENDS}
    COMMENT "Building the installer ${ORVANE_SETUP}"
    VERBATIM)
  add_custom_target(installer ALL DEPENDS ${ORVANE_SETUP})
else()
  message(STATUS "makensis not found (Debian package nsis): no installer target")
endif()
