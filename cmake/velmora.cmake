# Shared build rules: compiler flags, test executables and the test timeout.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

# Same float results in both trees: SSE2, no contraction, no fast-math.
add_compile_options(-Wall -Wextra -msse2 -mfpmath=sse -ffp-contract=off)

# __FILE__, and with it every assertion text, names a source from the top of the repository
# ("render/mesh.cpp"), a base library file from libs/inc ("cont/dynArray.h"), never the build
# machine's folders. The later, longer prefix wins where both match.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/= -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/libs/inc/=)

if(WIN32)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  # Runtime linked in, so a test or program needs no DLLs of the toolchain.
  add_link_options(-static-libgcc -static-libstdc++ -static)
endif()

option(VELMORA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(VELMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VELMORA_CHECKS)
endif()

set(VELMORA_TEST_TIMEOUT 300 CACHE STRING "Seconds before a hanging test fails")

if(WIN32)
  if(NOT TARGET gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    foreach(t gtest gtest_main gmock gmock_main)
      target_compile_options(${t} PRIVATE -w)
    endforeach()
  endif()
  set(VELMORA_GTEST_MAIN gtest_main)
  set(VELMORA_GMOCK gmock)
else()
  find_package(GTest REQUIRED)
  set(VELMORA_GTEST_MAIN GTest::gtest_main)
  set(VELMORA_GMOCK GTest::gmock)
endif()

# velmora_platform_sources(var file ...): the files of this tree's platform. A file for one
# platform says so by its suffix: *_win32.* joins only the Windows tree, *_posix.* only the
# native tree. Whole targets of one platform (the Direct3D layer, the DLLs, the programs)
# are declared inside if(WIN32) instead.
function(velmora_platform_sources var)
  set(files ${ARGN})
  if(WIN32)
    list(FILTER files EXCLUDE REGEX "_posix\\.[a-z]+$")
  else()
    list(FILTER files EXCLUDE REGEX "_win32\\.[a-z]+$")
  endif()
  set(${var} ${files} PARENT_SCOPE)
endfunction()

# velmora_test(name SOURCES a.cpp ... [LIBS lib ...] [NO_MAIN] [WINE])
# One GoogleTest executable, one ctest entry; under the Windows tree ctest runs it through Wine.
# SOURCES are chosen by platform suffix. WINE: the test exists only in the Windows tree (it
# needs Win32 or Direct3D) and carries the ctest label "wine" (ctest -L wine).
function(velmora_test name)
  cmake_parse_arguments(T "NO_MAIN;WINE" "" "SOURCES;LIBS" ${ARGN})
  if(T_WINE AND NOT WIN32)
    return()
  endif()
  velmora_platform_sources(sources ${T_SOURCES})
  add_executable(${name} ${sources})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${VELMORA_GMOCK})
    if(WIN32)
      target_link_libraries(${name} PRIVATE gtest)
    else()
      target_link_libraries(${name} PRIVATE GTest::gtest)
    endif()
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} ${VELMORA_GTEST_MAIN} ${VELMORA_GMOCK})
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${VELMORA_TEST_TIMEOUT})
  if(T_WINE)
    set_tests_properties(${name} PROPERTIES LABELS wine)
  endif()
endfunction()

# velmora_bench(name SOURCES ... [LIBS ...]): a Google Benchmark program, native tree only.
function(velmora_bench name)
  if(WIN32 OR VELMORA_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark_main)
endfunction()

if(WIN32)
  # ctest runs Windows programs through Wine, in a prefix inside this build tree.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run ${CMAKE_BINARY_DIR}/wine)
endif()

# velmora_fuzz(name SOURCES ... [LIBS ...] [REGRESSIONS folder] [SEEDS COMMAND ... [DEPENDS ...]])
# A fuzz target of the native trees; its sources define LLVMFuzzerTestOneInput.
# In the fuzz tree (clang, -DVELMORA_FUZZ=ON; `make fuzz`) it is a libFuzzer program, and SEEDS,
# the commands and dependencies of a custom command with @DIR@ for the folder, write its seed
# corpus into <name>.seeds beside it at build time. In the other trees a small main runs it once
# over each input of the REGRESSIONS folder (test <name>_regressions): what once failed stays tested.
option(VELMORA_FUZZ "Build the fuzz targets for libFuzzer (clang only)" OFF)
if(VELMORA_FUZZ)
  # Undefined behaviour stops the run like a crash, so that libFuzzer keeps the input.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_compile_definitions(VELMORA_CHECKS)
endif()
# The font fontgen draws the seed images of the fuzz targets with.
set(VELMORA_SEED_FONT /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf)
function(velmora_fuzz name)
  if(WIN32)
    return()
  endif()
  cmake_parse_arguments(F "" "REGRESSIONS" "SOURCES;LIBS;SEEDS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(VELMORA_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.seeds)
    string(REPLACE "@DIR@" "${dir}" seeds "${F_SEEDS}")
    list(FIND seeds DEPENDS at)
    set(depends "")
    if(at GREATER -1)
      list(SUBLIST seeds ${at} -1 depends)
      list(SUBLIST seeds 0 ${at} seeds)
    endif()
    add_custom_command(OUTPUT ${dir}.stamp
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      ${seeds}
      COMMAND ${CMAKE_COMMAND} -E touch ${dir}.stamp
      ${depends}
      COMMENT "Writing the seed corpus of ${name}"
      VERBATIM)
    add_custom_target(${name}_seeds ALL DEPENDS ${dir}.stamp)
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/harness/fuzz_replay.cpp)
  endif()
  if(F_REGRESSIONS)
    file(GLOB inputs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${F_REGRESSIONS}/*)
    add_test(NAME ${name}_regressions COMMAND ${name} ${inputs})
  endif()
endfunction()

# Asset tools run on the build machine. The native tree builds them into hosttools/; the
# Windows tree runs those same programs (VELMORA_HOST_TOOLS, set by the Makefile) to write
# generated assets into its data folder.
if(WIN32)
  set(VELMORA_HOST_TOOLS "" CACHE PATH "hosttools folder of the native tree")
else()
  set(VELMORA_HOST_TOOLS ${CMAKE_BINARY_DIR}/hosttools)
endif()
