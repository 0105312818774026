# Host build: build tools, native unit tests of the core (ASan + UBSan),
# benchmarks, and fuzzers when the compiler is clang with MNEMORA_FUZZ=ON.
option(MNEMORA_FUZZ "Build libFuzzer targets (needs clang)" OFF)
option(MNEMORA_SANITIZE "Build the unit tests with ASan and UBSan" ON)

set(MNEMORA_SAN_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# Plain core for tools and benchmarks.
add_library(mnemora_core STATIC ${MNEMORA_CORE_SRC})
target_include_directories(mnemora_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(mnemora_core PRIVATE ${MNEMORA_WARNINGS})

# Host tools (one executable per tools/*.cpp).
file(GLOB MNEMORA_TOOLS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/*.cpp)
foreach(src ${MNEMORA_TOOLS})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE mnemora_core)
  target_compile_options(${name} PRIVATE ${MNEMORA_WARNINGS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
endforeach()
# sign-update signs through libcrypto (Debian: libssl-dev).
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
target_link_libraries(sign-update PRIVATE OpenSSL::Crypto)
# The committed key tables must be the public keys of the committed key files.
foreach(pair "resources/update-release-public.pem|resources/update_release_key.inc"
             "tests/keys/test-public.pem|tests/keys/test_key.inc")
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 pem)
  list(GET pair 1 inc)
  get_filename_component(incname ${inc} NAME_WE)
  add_test(NAME update_key_table_${incname}
    COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:sign-update> -DPEM=${CMAKE_SOURCE_DIR}/${pem}
            -DINC=${CMAKE_SOURCE_DIR}/${inc} -P ${CMAKE_SOURCE_DIR}/cmake/check-key-table.cmake)
endforeach()

# Benchmarks print figures; they are run by the test script, not by ctest.
file(GLOB MNEMORA_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
foreach(src ${MNEMORA_BENCHES})
  get_filename_component(name ${src} NAME_WE)
  add_executable(${name} ${src})
  target_link_libraries(${name} PRIVATE mnemora_core)
  target_compile_definitions(${name} PRIVATE MNEMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()

# Native unit tests.
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_library(mnemora_core_san STATIC ${MNEMORA_CORE_SRC})
target_include_directories(mnemora_core_san PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(mnemora_core_san PRIVATE ${MNEMORA_WARNINGS})
if(MNEMORA_SANITIZE)
  target_compile_options(mnemora_core_san PUBLIC ${MNEMORA_SAN_FLAGS})
  target_link_options(mnemora_core_san PUBLIC ${MNEMORA_SAN_FLAGS})
endif()
file(GLOB MNEMORA_UNIT_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
if(MNEMORA_UNIT_TESTS)
add_executable(unit_tests ${MNEMORA_UNIT_TESTS})
target_link_libraries(unit_tests PRIVATE mnemora_core_san GTest::gtest_main GTest::gmock)
target_compile_options(unit_tests PRIVATE ${MNEMORA_WARNINGS})
target_compile_definitions(unit_tests PRIVATE
  MNEMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  MNEMORA_TESTDATA_DIR="${CMAKE_SOURCE_DIR}/../shared/testdata"
  MNEMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
include(GoogleTest)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)
endif()

# The portable core must stay free of the platform headers.
add_test(NAME core_has_no_windows_h
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/src -P ${CMAKE_SOURCE_DIR}/cmake/check-core-headers.cmake)

if(MNEMORA_FUZZ)
  file(GLOB MNEMORA_FUZZERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*_fuzz.cpp)
  add_library(mnemora_core_fuzz STATIC ${MNEMORA_CORE_SRC})
  target_include_directories(mnemora_core_fuzz PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_compile_options(mnemora_core_fuzz PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  foreach(src ${MNEMORA_FUZZERS})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE mnemora_core_fuzz)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  endforeach()
  # Starting corpora from real inputs, in seeds/<target>/ (the shipped archive
  # comes from the language sources, packed as the Windows build packs it).
  add_executable(make_seeds ${CMAKE_SOURCE_DIR}/fuzz/make_seeds.cpp)
  target_link_libraries(make_seeds PRIVATE mnemora_core)
  file(GLOB MNEMORA_FUZZ_LANG CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/lang/*.txt)
  set(MNEMORA_SEEDS ${CMAKE_BINARY_DIR}/seeds)
  add_custom_command(
    OUTPUT ${MNEMORA_SEEDS}/.made
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MNEMORA_SEEDS}
    COMMAND mklangarc ${CMAKE_SOURCE_DIR}/resources/lang ${MNEMORA_SEEDS}/langarc.bin
    COMMAND make_seeds ${MNEMORA_SEEDS}/langarc.bin ${CMAKE_SOURCE_DIR}/../shared/testdata/lzari ${MNEMORA_SEEDS}
            ${CMAKE_SOURCE_DIR}/resources/lang
    COMMAND ${CMAKE_COMMAND} -E touch ${MNEMORA_SEEDS}/.made
    DEPENDS mklangarc make_seeds ${MNEMORA_FUZZ_LANG}
    COMMENT "Writing the fuzz seeds")
  add_custom_target(fuzz_seeds ALL DEPENDS ${MNEMORA_SEEDS}/.made)
endif()
