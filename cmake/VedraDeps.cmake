# Every library comes from Debian's packages (scripts/setup installs them).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(yaml-cpp REQUIRED)
find_package(pugixml REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(SDL2_IMAGE REQUIRED IMPORTED_TARGET SDL2_image)
pkg_check_modules(SDL2_TTF REQUIRED IMPORTED_TARGET SDL2_ttf)
pkg_check_modules(SDL2_MIXER REQUIRED IMPORTED_TARGET SDL2_mixer)
# Ogg Vorbis is decoded by us, away from the mixer's lock (SDL_mixer's loader holds it).
pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(SQLCIPHER REQUIRED IMPORTED_TARGET sqlcipher)

# The desktop game opens the mixer, the HTTP and the notification libraries when it first needs
# them instead of at exec, where the loader would relocate some seventy libraries before the
# first picture (src/framework/core/SharedLibrary.h). A build that cannot open libraries at run
# time links them as usual.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(VEDRA_LAZY_DEFAULT ON)
else()
  set(VEDRA_LAZY_DEFAULT OFF)
endif()
option(VEDRA_LAZY_LIBRARIES "Open libcurl, SDL_mixer, libvorbisfile and libnotify on first use"
  ${VEDRA_LAZY_DEFAULT})

# Gives `target` the library of `imported`: linked, or where libraries open lazily, its headers
# only, with the file name the loader looks for (the soname of lib`name`) in `define`.
function(vedra_use_library target imported define name)
  if(NOT VEDRA_LAZY_LIBRARIES)
    target_link_libraries(${target} PRIVATE ${imported})
    return()
  endif()
  find_library(VEDRA_FILE_${name} NAMES ${name} REQUIRED)
  execute_process(COMMAND objdump -p ${VEDRA_FILE_${name}} OUTPUT_VARIABLE dump ERROR_QUIET)
  if(NOT dump MATCHES "SONAME +([^\n ]+)")
    message(FATAL_ERROR "${VEDRA_FILE_${name}} names no soname")
  endif()
  target_include_directories(${target} PRIVATE
    $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_OPTIONS>)
  target_compile_definitions(${target} PRIVATE VEDRA_LAZY_LIBRARIES=1 ${define}="${CMAKE_MATCH_1}")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()

if(VEDRA_TESTS)
  find_package(GTest REQUIRED)
endif()
if(VEDRA_BENCHMARKS)
  find_package(benchmark REQUIRED)
endif()

# Adds a GoogleTest executable and registers its cases with CTest.
# vedra_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2)
function(vedra_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Shared test helpers are included as "tests/...".
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${T_NAME} PRIVATE
    VEDRA_TEST_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    VEDRA_TEST_ASSETS_DIR="${VEDRA_ASSETS_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy" TIMEOUT 300)
endfunction()
