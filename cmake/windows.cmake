# Cross build: Mnemora.exe, the Windows tests run under Wine, and the
# end-to-end driver. The language archive is packed by the host tool
# mklangarc, so MNEMORA_HOST_TOOLS must name the host build's tools folder.
enable_language(RC)
set(MNEMORA_HOST_TOOLS "" CACHE PATH "Folder with the host-built tools (mklangarc, pecheck)")
if(CMAKE_HOST_WIN32)
  set(MNEMORA_HOST_SUFFIX .exe)
else()
  set(MNEMORA_HOST_SUFFIX "")
endif()
set(MNEMORA_MKLANGARC ${MNEMORA_HOST_TOOLS}/mklangarc${MNEMORA_HOST_SUFFIX})
set(MNEMORA_PECHECK ${MNEMORA_HOST_TOOLS}/pecheck${MNEMORA_HOST_SUFFIX})
set(MNEMORA_SIGN_UPDATE ${MNEMORA_HOST_TOOLS}/sign-update${MNEMORA_HOST_SUFFIX})
if(NOT EXISTS "${MNEMORA_MKLANGARC}" OR NOT EXISTS "${MNEMORA_PECHECK}")
  message(FATAL_ERROR "MNEMORA_HOST_TOOLS must point at the host build's tools folder (mklangarc, pecheck)")
endif()

# Reproducible output: no link time stamp, no build or source folder in any
# embedded string (assert texts, debug info), so two builds of one commit in
# different folders give the same bytes.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=/mnemora -ffile-prefix-map=${CMAKE_BINARY_DIR}=/build)
add_link_options(-Wl,--no-insert-timestamp)
# A 32-bit exe may use up to 4 GB on 64-bit Windows; without this the pass
# would fill hardly more than one block.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_link_options(-Wl,--large-address-aware)
endif()

# The version resource takes the product version from the archive's
# language-independent text 19 ("Mnemora 1.06"), the one source of truth.
set(MNEMORA_APPINFO ${CMAKE_SOURCE_DIR}/resources/lang/00_appinfo.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MNEMORA_APPINFO})
file(STRINGS ${MNEMORA_APPINFO} MNEMORA_NAME_LINE REGEX "^19=")
if(NOT MNEMORA_NAME_LINE MATCHES "^19=[^ ]+ ([0-9]+)\\.([0-9]+)(\\.([0-9]+))?(\\.([0-9]+))?$")
  message(FATAL_ERROR "00_appinfo.txt: text 19 must be the product name and a version such as 1.06")
endif()
set(MNEMORA_VERSION_MAJOR "${CMAKE_MATCH_1}")
set(MNEMORA_VERSION_MINOR "${CMAKE_MATCH_2}")
set(MNEMORA_VERSION_PATCH "${CMAKE_MATCH_4}")
set(MNEMORA_VERSION_BUILD "${CMAKE_MATCH_6}")
set(MNEMORA_VERSION_TEXT "${MNEMORA_VERSION_MAJOR}.${MNEMORA_VERSION_MINOR}")
foreach(part PATCH BUILD)
  if("${MNEMORA_VERSION_${part}}" STREQUAL "")
    set(MNEMORA_VERSION_${part} 0)
  else()
    string(APPEND MNEMORA_VERSION_TEXT ".${MNEMORA_VERSION_${part}}")
  endif()
endforeach()
# "1.06" is version 1.6 in the numeric fields.
foreach(part MAJOR MINOR PATCH BUILD)
  math(EXPR MNEMORA_VERSION_${part} "${MNEMORA_VERSION_${part}}")
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/resources/version.h.in ${CMAKE_BINARY_DIR}/gen/version.h @ONLY)

add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
# The test driver links the plain import libraries; the program and its
# Windows tests load COM, the file dialog and the signature check late.
set(MNEMORA_WIN_LIBS_DIRECT comctl32 comdlg32 ole32 oleaut32 uuid wbemuuid psapi shlwapi shell32 gdi32 user32 advapi32 bcrypt version)
include(${CMAKE_CURRENT_LIST_DIR}/delay_imports.cmake)
set(MNEMORA_WIN_LIBS comctl32 ${MNEMORA_DELAY_LIBS} uuid wbemuuid psapi shlwapi shell32 gdi32 user32 advapi32 version)

# Language archive: UTF-8 sources -> UTF-16LE text -> LZARI block between markers.
file(GLOB MNEMORA_LANG_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/lang/*.txt)
set(MNEMORA_GEN ${CMAKE_BINARY_DIR}/gen)
add_custom_command(
  OUTPUT ${MNEMORA_GEN}/langarc.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MNEMORA_GEN}
  COMMAND ${MNEMORA_MKLANGARC} ${CMAKE_SOURCE_DIR}/resources/lang ${MNEMORA_GEN}/langarc.bin
  DEPENDS ${MNEMORA_LANG_SOURCES} ${MNEMORA_MKLANGARC}
  COMMENT "Packing the language archive")
add_custom_target(langarc DEPENDS ${MNEMORA_GEN}/langarc.bin)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/Mnemora.rc ${CMAKE_SOURCE_DIR}/resources/langarc.rc
  PROPERTIES OBJECT_DEPENDS ${MNEMORA_GEN}/langarc.bin)
# The Application log's message table: windmc makes events.rc and its .bin from the .mc.
string(REGEX REPLACE "windres$" "windmc" MNEMORA_WINDMC "${CMAKE_RC_COMPILER}")
add_custom_command(
  OUTPUT ${MNEMORA_GEN}/events.rc ${MNEMORA_GEN}/MSG00409.bin
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MNEMORA_GEN}
  COMMAND ${MNEMORA_WINDMC} -r ${MNEMORA_GEN} -h ${MNEMORA_GEN} ${CMAKE_SOURCE_DIR}/resources/events.mc
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/events.mc
  COMMENT "Compiling the event messages")
add_custom_target(eventmsgs DEPENDS ${MNEMORA_GEN}/events.rc)
file(GLOB MNEMORA_ART CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/art/* ${CMAKE_SOURCE_DIR}/resources/icons/*)
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/art.rc PROPERTIES OBJECT_DEPENDS "${MNEMORA_ART}")
# The resource compiler reports no included files, so name the ones Mnemora.rc includes here.
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/Mnemora.rc
  PROPERTIES OBJECT_DEPENDS "${MNEMORA_GEN}/langarc.bin;${MNEMORA_GEN}/events.rc;${MNEMORA_GEN}/MSG00409.bin;${MNEMORA_ART};${CMAKE_SOURCE_DIR}/resources/art.rc;${CMAKE_SOURCE_DIR}/resources/main_dialog.rc;${CMAKE_SOURCE_DIR}/resources/memtest_dialog.rc;${CMAKE_SOURCE_DIR}/resources/installer.rc;${CMAKE_SOURCE_DIR}/resources/resource.h")
set(CMAKE_RC_FLAGS "${CMAKE_RC_FLAGS} -I${MNEMORA_GEN} -I${CMAKE_SOURCE_DIR}/resources -I${CMAKE_SOURCE_DIR}/src")

add_library(mnemora_core STATIC ${MNEMORA_CORE_SRC})
target_include_directories(mnemora_core PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(mnemora_core PRIVATE ${MNEMORA_WARNINGS})

add_library(mnemora_shell STATIC ${MNEMORA_SHELL_SRC} ${CMAKE_SOURCE_DIR}/src/framework/wstr_win.h)
set_target_properties(mnemora_shell PROPERTIES LINKER_LANGUAGE CXX)
target_include_directories(mnemora_shell PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(mnemora_shell PRIVATE ${MNEMORA_WARNINGS})
target_link_libraries(mnemora_shell PUBLIC mnemora_core ${MNEMORA_WIN_LIBS})

add_executable(Mnemora WIN32 ${MNEMORA_ENTRY_SRC} ${MNEMORA_UPDATE_KEYS_SRC} ${CMAKE_SOURCE_DIR}/resources/Mnemora.rc)
target_link_libraries(Mnemora PRIVATE mnemora_shell)
target_link_options(Mnemora PRIVATE -municode -static)
add_dependencies(Mnemora langarc eventmsgs)
set_target_properties(Mnemora PROPERTIES OUTPUT_NAME Mnemora RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Test variant for the end-to-end tests: the same program, but it accepts
# updates signed with the committed test key (and only those). Never shipped.
add_executable(Mnemora_testkey WIN32 ${MNEMORA_ENTRY_SRC} ${MNEMORA_UPDATE_KEYS_SRC} ${CMAKE_SOURCE_DIR}/resources/Mnemora.rc)
target_compile_definitions(Mnemora_testkey PRIVATE MNEMORA_TEST_UPDATE_KEY)
target_link_libraries(Mnemora_testkey PRIVATE mnemora_shell)
target_link_options(Mnemora_testkey PRIVATE -municode -static)
add_dependencies(Mnemora_testkey langarc eventmsgs)
set_target_properties(Mnemora_testkey PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The architecture the update responses of this build are signed for, and the other one.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(MNEMORA_ARCH x64)
  set(MNEMORA_OTHER_ARCH x86)
else()
  set(MNEMORA_ARCH x86)
  set(MNEMORA_OTHER_ARCH x64)
endif()
# Signed update responses for the tests, made by the host tool sign-update:
# a small payload for the Windows tests (token of 1700000000 s), and the test
# variant itself as version 1.07 for the end-to-end hand-over (the driver puts
# the request's token and hash in front). "other" is signed with a key no
# program accepts; "otherarch" with the test key for the other architecture.
set(MNEMORA_VECTORS ${CMAKE_BINARY_DIR}/gen/update-vectors)
set(MNEMORA_TEST_KEY ${CMAKE_SOURCE_DIR}/tests/keys/test-private.pem)
set(MNEMORA_OTHER_KEY ${CMAKE_SOURCE_DIR}/tests/keys/other-private.pem)
set(MNEMORA_PAYLOAD ${CMAKE_SOURCE_DIR}/resources/Mnemora.manifest)
add_custom_command(
  OUTPUT ${MNEMORA_VECTORS}/payload.txt ${MNEMORA_VECTORS}/payload-other.txt ${MNEMORA_VECTORS}/payload-otherarch.txt
         ${MNEMORA_VECTORS}/otherarch-untimed.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MNEMORA_VECTORS}
  COMMAND ${MNEMORA_SIGN_UPDATE} ${MNEMORA_PAYLOAD} 1.07 ${MNEMORA_TEST_KEY} --arch ${MNEMORA_ARCH} --time 1700000000 ${MNEMORA_VECTORS}/payload.txt
  COMMAND ${MNEMORA_SIGN_UPDATE} ${MNEMORA_PAYLOAD} 1.07 ${MNEMORA_OTHER_KEY} --arch ${MNEMORA_ARCH} --time 1700000000 ${MNEMORA_VECTORS}/payload-other.txt
  COMMAND ${MNEMORA_SIGN_UPDATE} ${MNEMORA_PAYLOAD} 1.07 ${MNEMORA_TEST_KEY} --arch ${MNEMORA_OTHER_ARCH} --time 1700000000 ${MNEMORA_VECTORS}/payload-otherarch.txt
  COMMAND ${MNEMORA_SIGN_UPDATE} ${MNEMORA_PAYLOAD} 1.07 ${MNEMORA_TEST_KEY} --arch ${MNEMORA_OTHER_ARCH} ${MNEMORA_VECTORS}/otherarch-untimed.txt
  DEPENDS ${MNEMORA_SIGN_UPDATE} ${MNEMORA_PAYLOAD} ${MNEMORA_TEST_KEY} ${MNEMORA_OTHER_KEY}
  COMMENT "Signing the update test vectors")
add_custom_command(
  OUTPUT ${MNEMORA_VECTORS}/testkey-exe.txt ${MNEMORA_VECTORS}/testkey-exe-other.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${MNEMORA_VECTORS}
  COMMAND ${MNEMORA_SIGN_UPDATE} $<TARGET_FILE:Mnemora_testkey> 1.07 ${MNEMORA_TEST_KEY} ${MNEMORA_VECTORS}/testkey-exe.txt
  COMMAND ${MNEMORA_SIGN_UPDATE} $<TARGET_FILE:Mnemora_testkey> 1.07 ${MNEMORA_OTHER_KEY} ${MNEMORA_VECTORS}/testkey-exe-other.txt
  DEPENDS ${MNEMORA_SIGN_UPDATE} Mnemora_testkey ${MNEMORA_TEST_KEY} ${MNEMORA_OTHER_KEY}
  COMMENT "Signing the test variant as an update")
# The shipped exe carries the release key and never the test key; the test variant the reverse.
foreach(check "Mnemora|update_release_key|resources/update_release_key.inc|ON"
              "Mnemora|test_key|tests/keys/test_key.inc|OFF"
              "Mnemora_testkey|test_key|tests/keys/test_key.inc|ON"
              "Mnemora_testkey|update_release_key|resources/update_release_key.inc|OFF")
  string(REPLACE "|" ";" check ${check})
  list(GET check 0 exe)
  list(GET check 1 keyname)
  list(GET check 2 inc)
  list(GET check 3 expect)
  add_test(NAME update_keys_${exe}_${keyname}
    COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${exe}> -DINC=${CMAKE_SOURCE_DIR}/${inc} -DEXPECT=${expect}
            -P ${CMAKE_SOURCE_DIR}/cmake/check-key-in-exe.cmake)
endforeach()
add_custom_target(update_vectors ALL DEPENDS ${MNEMORA_VECTORS}/payload.txt ${MNEMORA_VECTORS}/testkey-exe.txt)

# Windows builds of benchmarks (one exe per bench/win/*.cpp); they print
# figures and are not run by ctest.
file(GLOB MNEMORA_WIN_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/win/*.cpp)
foreach(src ${MNEMORA_WIN_BENCHES})
  get_filename_component(name ${src} NAME_WE)
  if(name MATCHES "^bare_")
    # bare_*: plain window programs that the start-up benchmark measures
    # against; they carry no code of the program (the floor program only its
    # window template and pictures).
    add_executable(${name} WIN32 ${src})
    target_link_options(${name} PRIVATE -municode)
    if(EXISTS ${CMAKE_SOURCE_DIR}/bench/win/${name}.rc)
      # A floor program: the main window's own template and pictures.
      target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/win/${name}.rc)
      set_source_files_properties(${CMAKE_SOURCE_DIR}/bench/win/${name}.rc PROPERTIES OBJECT_DEPENDS
        "${MNEMORA_ART};${CMAKE_SOURCE_DIR}/resources/art.rc;${CMAKE_SOURCE_DIR}/resources/main_dialog.rc;${CMAKE_SOURCE_DIR}/resources/resource.h;${CMAKE_SOURCE_DIR}/resources/Mnemora.manifest")
      target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/resources)
      target_link_libraries(${name} PRIVATE comctl32)
    endif()
  else()
    # The shell and the language archive, so a benchmark can drive real windows.
    add_executable(${name} ${src} ${CMAKE_SOURCE_DIR}/resources/langarc.rc)
    target_link_libraries(${name} PRIVATE mnemora_shell)
  endif()
  target_link_options(${name} PRIVATE -static)
  add_dependencies(${name} langarc)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endforeach()

# Tests. On Linux every Windows program runs under Wine in a private prefix
# inside the build tree (through the scripts); a build on Windows runs them directly.
if(CMAKE_HOST_WIN32)
  set(MNEMORA_WINE_RUN "")
  set(MNEMORA_E2E_RUN "")
else()
  set(MNEMORA_WINE_RUN ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh)
  set(MNEMORA_E2E_RUN ${CMAKE_SOURCE_DIR}/scripts/e2e-run.sh)
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
set(MNEMORA_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows tests")
if(EXISTS ${MNEMORA_GTEST_SOURCE}/CMakeLists.txt)
  add_subdirectory(${MNEMORA_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  # For example MSYS2's GoogleTest package.
  find_package(GTest CONFIG REQUIRED)
endif()

file(GLOB MNEMORA_WIN_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/win/*.cpp)
if(MNEMORA_WIN_TESTS)
  # The test exe carries the same language archive, so text lookups are real.
  # It also carries the icons, banner, toolbars, the main dialog and the
  # installer dialogs, so the framework's pictures and those windows are built
  # in the tests as in the program.
  add_executable(win_tests ${MNEMORA_WIN_TESTS} ${MNEMORA_UPDATE_KEYS_SRC} ${CMAKE_SOURCE_DIR}/resources/langarc.rc
                 ${CMAKE_SOURCE_DIR}/resources/art.rc ${CMAKE_SOURCE_DIR}/resources/main_dialog.rc
                 ${CMAKE_SOURCE_DIR}/resources/memtest_dialog.rc ${CMAKE_SOURCE_DIR}/resources/installer.rc)
  target_compile_definitions(win_tests PRIVATE MNEMORA_TEST_UPDATE_KEY)
  target_include_directories(win_tests PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(win_tests PRIVATE mnemora_shell GTest::gtest_main GTest::gmock)
  add_dependencies(win_tests update_vectors)
  target_link_options(win_tests PRIVATE -static)
  add_dependencies(win_tests langarc)
  set_target_properties(win_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  add_test(NAME win_tests COMMAND ${MNEMORA_WINE_RUN} $<TARGET_FILE:win_tests> --gtest_brief=1)
  set_tests_properties(win_tests PROPERTIES ENVIRONMENT "MNEMORA_BUILD=${CMAKE_BINARY_DIR}" TIMEOUT 900)
endif()

# End-to-end: our own driver starts the real Mnemora.exe under Xvfb + Wine.
file(GLOB MNEMORA_E2E_SRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/*.cpp)
if(MNEMORA_E2E_SRC)
  add_executable(e2e_tests ${MNEMORA_E2E_SRC})
  target_include_directories(e2e_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests/e2e)
  target_link_libraries(e2e_tests PRIVATE mnemora_core GTest::gtest_main ${MNEMORA_WIN_LIBS_DIRECT})
  target_link_options(e2e_tests PRIVATE -static)
  set_target_properties(e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  # The release's start check builds the driver alone: it starts exes made
  # elsewhere and needs neither the test variant nor the signed vectors.
  option(MNEMORA_E2E_DRIVER_ONLY "Build e2e_tests without the programs and vectors it tests" OFF)
  if(NOT MNEMORA_E2E_DRIVER_ONLY)
    add_dependencies(e2e_tests Mnemora Mnemora_testkey update_vectors)
  endif()
  # Three groups run in sessions of their own, after the main run (keeping its
  # screenshots): the start under a German Unix locale, which leaves the
  # session's desktop unusable for later programs (zero-sized screen), the
  # command bar's mouse and keyboard tests, whose hover switching goes wrong
  # on a desktop that many earlier programs have used (alone they pass), and
  # the one-shot runs, started from the Unix side without a display, which
  # leave the same zero-sized screen behind for the driver now and then.
  set(MNEMORA_E2E_GERMAN "StartModes.FirstStartOnAGermanSystemIsInGerman")
  set(MNEMORA_E2E_CMDBAR "CmdBarE2E.*")
  set(MNEMORA_E2E_ONESHOT "OneShot.*")
  set(MNEMORA_E2E_ENV "MNEMORA_BUILD=${CMAKE_BINARY_DIR};MNEMORA_EXE=$<TARGET_FILE:Mnemora>;MNEMORA_TESTKEY_EXE=$<TARGET_FILE:Mnemora_testkey>")
  add_test(NAME e2e_tests COMMAND ${MNEMORA_E2E_RUN} $<TARGET_FILE:e2e_tests> --gtest_brief=1
           --gtest_filter=-${MNEMORA_E2E_GERMAN}:${MNEMORA_E2E_CMDBAR}:${MNEMORA_E2E_ONESHOT})
  set_tests_properties(e2e_tests PROPERTIES ENVIRONMENT "${MNEMORA_E2E_ENV}" TIMEOUT 1500 RUN_SERIAL TRUE)
  add_test(NAME e2e_tests_cmdbar COMMAND ${MNEMORA_E2E_RUN} $<TARGET_FILE:e2e_tests> --gtest_brief=1
           --gtest_filter=${MNEMORA_E2E_CMDBAR})
  add_test(NAME e2e_tests_german_locale COMMAND ${MNEMORA_E2E_RUN} $<TARGET_FILE:e2e_tests> --gtest_brief=1
           --gtest_filter=${MNEMORA_E2E_GERMAN})
  add_test(NAME e2e_tests_oneshot COMMAND ${MNEMORA_E2E_RUN} $<TARGET_FILE:e2e_tests> --gtest_brief=1
           --gtest_filter=${MNEMORA_E2E_ONESHOT})
  set_tests_properties(e2e_tests_cmdbar e2e_tests_german_locale e2e_tests_oneshot PROPERTIES
    ENVIRONMENT "${MNEMORA_E2E_ENV};MNEMORA_KEEP_SHOTS=1" TIMEOUT 600 RUN_SERIAL TRUE DEPENDS e2e_tests)
endif()

# The built exe must import only Windows' own DLLs and carry each archive
# marker once; checked by the host tool pecheck (objdump as second opinion).
if(CMAKE_HOST_WIN32)
  add_test(NAME exe_imports_and_markers COMMAND ${MNEMORA_PECHECK} $<TARGET_FILE:Mnemora>)
else()
  add_test(NAME exe_imports_and_markers
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/check-exe.sh $<TARGET_FILE:Mnemora> ${CMAKE_OBJDUMP}
            ${MNEMORA_PECHECK})
endif()
# pecheck itself must reject broken variants: a program that needs a DLL
# Windows does not have, damaged or doubled markers, truncated files.
add_library(pecheck_fixture_dll SHARED ${CMAKE_SOURCE_DIR}/tests/e2e/fixtures/helper_dll.cpp)
add_executable(pecheck_fixture_exe ${CMAKE_SOURCE_DIR}/tests/e2e/fixtures/uses_helper_dll.cpp)
target_link_libraries(pecheck_fixture_exe PRIVATE pecheck_fixture_dll)
set_target_properties(pecheck_fixture_dll pecheck_fixture_exe PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fixtures)
if(NOT CMAKE_HOST_WIN32)
  add_test(NAME pecheck_rejects_broken_exes
    COMMAND ${CMAKE_SOURCE_DIR}/scripts/pecheck-cases.sh ${MNEMORA_PECHECK}
            $<TARGET_FILE:Mnemora> $<TARGET_FILE:pecheck_fixture_exe> ${CMAKE_BINARY_DIR}/pecheck-cases)
endif()
