# Fuzz build (clang): one libFuzzer program per tests/fuzz/NAME_fuzz.cpp, with
# AddressSanitizer and UndefinedBehaviorSanitizer. Undefined behaviour stops
# the run like a crash, so that the fuzzer keeps the input. The targets use
# the unit tests' port fakes (tests/unit/fakes.*).
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (cmake --preset fuzz)")
endif()
set(FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
target_compile_options(orvane_core PUBLIC ${FUZZ_FLAGS} -fsanitize=fuzzer-no-link)
target_link_options(orvane_core PUBLIC ${FUZZ_FLAGS})

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
add_library(fuzz_fakes STATIC ${CMAKE_SOURCE_DIR}/tests/unit/fakes.cpp)
target_include_directories(fuzz_fakes PUBLIC ${CMAKE_SOURCE_DIR}/tests/unit ${CMAKE_SOURCE_DIR}/tests/fuzz)
target_link_libraries(fuzz_fakes PUBLIC orvane_core GTest::gtest Threads::Threads)

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE fuzz_fakes)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
endforeach()
