# Delay-load import libraries: the DLLs the main window does not need before
# it is on screen are loaded at their first call instead of at process start
# (each one costs start-up time, most of all under Wine). The libraries are
# made from the toolchain's own import libraries, so every function they
# export stays available. framework/system_library_win.cpp loads them from
# the system folder only.
find_program(MNEMORA_DLLTOOL NAMES ${MINGW_TRIPLE}-dlltool REQUIRED)

function(mnemora_delay_import_lib lib dll out_var)
  set(dir ${CMAKE_BINARY_DIR}/delay)
  set(out ${dir}/lib${lib}_delay.a)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=lib${lib}.a
                  OUTPUT_VARIABLE implib OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT EXISTS "${implib}")
    message(FATAL_ERROR "no import library lib${lib}.a")
  endif()
  if(NOT EXISTS ${out} OR ${implib} IS_NEWER_THAN ${out})
    execute_process(COMMAND ${CMAKE_NM} ${implib} OUTPUT_VARIABLE syms RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "nm failed on ${implib}")
    endif()
    # Import thunks are "__imp_Name" (x64) or "__imp__Name@N" (i686).
    string(REGEX MATCHALL "I __imp__?[A-Za-z0-9_@?$]+" imps "${syms}")
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    set(seen "")
    foreach(i ${imps})
      string(REGEX REPLACE "^I __imp_" "" name "${i}")
      if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        string(REGEX REPLACE "^_" "" name "${name}")
      endif()
      list(FIND seen "${name}" at)
      if(at EQUAL -1)
        list(APPEND seen "${name}")
        string(APPEND def "${name}\n")
      endif()
    endforeach()
    file(MAKE_DIRECTORY ${dir})
    file(WRITE ${dir}/${lib}.def "${def}")
    set(kill "")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(kill -k)
    endif()
    execute_process(COMMAND ${MNEMORA_DLLTOOL} ${kill} --input-def ${dir}/${lib}.def --dllname ${dll}
                            --output-delaylib ${out} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dlltool failed for ${dll}")
    endif()
  endif()
  set(${out_var} ${out} PARENT_SCOPE)
endfunction()

# The i686 stubs dlltool makes for stdcall functions jump to address 0 at
# their first call (seen with binutils 2.40): the 32-bit build links the
# plain import libraries.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  mnemora_delay_import_lib(ole32 ole32.dll MNEMORA_DELAY_OLE32)
  mnemora_delay_import_lib(oleaut32 OLEAUT32.dll MNEMORA_DELAY_OLEAUT32)
  mnemora_delay_import_lib(comdlg32 comdlg32.dll MNEMORA_DELAY_COMDLG32)
  mnemora_delay_import_lib(bcrypt bcrypt.dll MNEMORA_DELAY_BCRYPT)
  set(MNEMORA_DELAY_LIBS ${MNEMORA_DELAY_OLE32} ${MNEMORA_DELAY_OLEAUT32} ${MNEMORA_DELAY_COMDLG32} ${MNEMORA_DELAY_BCRYPT})
else()
  set(MNEMORA_DELAY_LIBS ole32 oleaut32 comdlg32 bcrypt)
endif()
