# Test registration helpers shared by every library folder.
#
# korbelt_add_test(NAME name SOURCES ... LIBS ... [GUI] [AUDIO])
#   Builds one GoogleTest program. Headless tests are listed test by test, at
#   test time so that listing never needs a display. GUI tests run as one
#   program under the display and JACK server the test script started; they
#   share one lock so two never drive windows at the same time. AUDIO marks
#   headless tests that open the audio and MIDI devices: they take the same
#   lock, because the JACK server of the test run refuses new clients now and
#   then while many processes connect and disconnect at once.
function(korbelt_add_test)
  cmake_parse_arguments(T "GUI;AUDIO" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korbelt_guitest GTest::gtest Threads::Threads)
    # The toolkit's headers dominate the compile time of GUI tests.
    target_precompile_headers(${T_NAME} PRIVATE <wx/wx.h> <gtest/gtest.h>)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK gui TIMEOUT 600)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korbelt_testsupport GTest::gtest GTest::gtest_main Threads::Threads)
    target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h>)
    if(T_AUDIO)
      gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 600 RESOURCE_LOCK gui)
    else()
      gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 600)
    endif()
  endif()
endfunction()

# korbelt_add_fuzzer(NAME name SOURCES ... LIBS ...)
#   A libFuzzer target, built only with -DKORBELT_FUZZ=ON and clang.
function(korbelt_add_fuzzer)
  cmake_parse_arguments(F "" "NAME" "SOURCES;LIBS" ${ARGN})
  if(NOT KORBELT_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
endfunction()
