# Toolkit flags as interface targets:
#   korbelt_wx_base        the base library (strings, logging, files, threads,
#                          events): headers, definitions and libraries;
#   korbelt_wx_windowless  wxUSE_GUI=0, which the engines and their tests link
#                          PRIVATE: a window header does not compile there.
#                          Private, because GUI targets include the engines'
#                          headers and must keep their own setting;
#   korbelt_wx_gui         the base and core libraries with the GUI's flags.
# The flags come from wx-config, per library set.

function(korbelt_wx_flags libs out_includes out_definitions out_options out_link)
  execute_process(COMMAND sh "${wxWidgets_CONFIG_EXECUTABLE}" --cxxflags ${libs}
                  OUTPUT_VARIABLE cxxflags RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "wx-config --cxxflags ${libs} failed")
  endif()
  execute_process(COMMAND sh "${wxWidgets_CONFIG_EXECUTABLE}" --libs ${libs}
                  OUTPUT_VARIABLE ldflags RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed)
    message(FATAL_ERROR "wx-config --libs ${libs} failed")
  endif()
  separate_arguments(cxxflags NATIVE_COMMAND "${cxxflags}")
  separate_arguments(ldflags NATIVE_COMMAND "${ldflags}")
  set(includes)
  set(definitions)
  set(options)
  foreach(flag IN LISTS cxxflags)
    if(flag MATCHES "^-I(.*)$")
      list(APPEND includes "${CMAKE_MATCH_1}")
    elseif(flag MATCHES "^-D(.*)$")
      list(APPEND definitions "${CMAKE_MATCH_1}")
    else()
      list(APPEND options "${flag}")
    endif()
  endforeach()
  set(${out_includes} "${includes}" PARENT_SCOPE)
  set(${out_definitions} "${definitions}" PARENT_SCOPE)
  set(${out_options} "${options}" PARENT_SCOPE)
  set(${out_link} "${ldflags}" PARENT_SCOPE)
endfunction()

function(korbelt_wx_target name libs)
  korbelt_wx_flags("${libs}" includes definitions options link)
  list(REMOVE_ITEM definitions "wxUSE_GUI=0")
  add_library(${name} INTERFACE)
  # As system headers: the toolkit's own warnings are not ours to fix.
  target_include_directories(${name} SYSTEM INTERFACE ${includes})
  target_compile_definitions(${name} INTERFACE ${definitions})
  target_compile_options(${name} INTERFACE ${options})
  target_link_libraries(${name} INTERFACE ${link})
endfunction()

korbelt_wx_target(korbelt_wx_base base)
add_library(korbelt_wx_windowless INTERFACE)
target_compile_definitions(korbelt_wx_windowless INTERFACE wxUSE_GUI=0)

# An engine library or its test program: compiled without the window classes.
function(korbelt_windowless target)
  target_link_libraries(${target} PRIVATE korbelt_wx_windowless)
endfunction()
if(KORBELT_GUI)
  korbelt_wx_target(korbelt_wx_gui core,base)
endif()
