# Test registration helpers shared by every library folder.
#
# korbelt_add_test(NAME name SOURCES ... LIBS ... [GUI] [AUDIO] [SHARDS n])
#   Builds one GoogleTest program. Headless tests are listed test by test, at
#   test time so that listing never needs a display. A GUI program runs under
#   a display and a JACK server of its own (testsupport/isolated-session.sh),
#   so GUI programs run side by side; SHARDS splits a long one into n tests,
#   each running every n-th test case of the program under its own servers.
#   AUDIO marks headless tests that open the audio and MIDI devices of the
#   JACK server the test script started: they share one lock, because that
#   server refuses new clients now and then while many processes connect and
#   disconnect at once.
function(korbelt_add_test)
  cmake_parse_arguments(T "GUI;AUDIO" "NAME;SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korbelt_guitest GTest::gtest Threads::Threads)
    # The toolkit's headers dominate the compile time of GUI tests.
    target_precompile_headers(${T_NAME} PRIVATE <wx/wx.h> <gtest/gtest.h>)
    if(NOT T_SHARDS)
      set(T_SHARDS 1)
    endif()
    math(EXPR last "${T_SHARDS} - 1")
    foreach(shard RANGE ${last})
      set(test_name ${T_NAME})
      if(T_SHARDS GREATER 1)
        set(test_name ${T_NAME}_${shard})
      endif()
      add_test(NAME ${test_name}
               COMMAND ${CMAKE_SOURCE_DIR}/testsupport/isolated-session.sh $<TARGET_FILE:${T_NAME}>)
      # Each holds one of the machine's JACK server slots (see scripts/test.sh).
      set_tests_properties(${test_name} PROPERTIES TIMEOUT 900 RESOURCE_GROUPS "jack_servers:1"
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${T_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} korbelt_testsupport GTest::gtest GTest::gtest_main Threads::Threads)
    target_precompile_headers(${T_NAME} PRIVATE <gtest/gtest.h>)
    if(T_AUDIO)
      gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT 600 RESOURCE_LOCK audio_devices)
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
