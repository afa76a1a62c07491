# The libraries' include rules, checked over the sources (run as the test
# layering_check: cmake -DSOURCE_DIR=<source tree> -P CheckLayering.cmake).
#
# 1. A library includes only its own headers and those of the libraries below
#    it: app -> tracks -> visualisations -> (dialogs, playback, analysis) ->
#    model -> (lib, midifile), and app -> session -> (playback, analysis). The views reach playback through their shell,
#    so tracks and visualisations do not include playback either.
# 2. The engines (lib, midifile, model, analysis) and the project session,
#    tests included, include no window header: they run without a display.
# Tests may drive the libraries above theirs (the view tests run the main
# window), so rule 1 looks at the libraries' own sources only.

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR not set")
endif()

set(allowed_lib "lib")
set(allowed_midifile "midifile;lib")
set(allowed_model "model;lib;midifile")
set(allowed_analysis "analysis;model;lib;midifile")
set(allowed_playback "playback;model;lib;midifile")
set(allowed_session "session;playback;analysis;model;lib;midifile")
set(allowed_dialogs "dialogs;model;lib;midifile")
set(allowed_visualisations "visualisations;dialogs;analysis;model;lib;midifile")
set(allowed_tracks "tracks;visualisations;dialogs;analysis;model;lib;midifile")
set(engines lib midifile model analysis session)
# Headers of the toolkit's core (window) library.
set(window_header_pattern
    "#include[ \t]*<wx/(wx|window|frame|dialog|dc|dcclient|dcmemory|dcbuffer|bitmap|image|icon|cursor|colour|pen|brush|font|gdicmn|menu|sizer|control|button|tglbtn|slider|scrolbar|stattext|textctrl|combobox|listbox|checkbox|msgdlg|filedlg|toolbar|panel|toplevel)\\.h>")

set(failures "")
foreach(library lib midifile model analysis playback session dialogs visualisations tracks)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${library}/*.h" "${SOURCE_DIR}/${library}/*.cpp")
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include")
    set(is_test FALSE)
    if(relative MATCHES "/tests/")
      set(is_test TRUE)
    endif()
    foreach(line IN LISTS includes)
      if(NOT is_test AND line MATCHES "#[ \t]*include[ \t]*\"([a-z_]+)/")
        set(target "${CMAKE_MATCH_1}")
        list(FIND allowed_${library} "${target}" found)
        if(found EQUAL -1)
          string(APPEND failures "\n  ${relative}: ${line} (${library} may not include ${target}/)")
        endif()
      endif()
      list(FIND engines "${library}" engine)
      if(NOT engine EQUAL -1 AND line MATCHES "${window_header_pattern}")
        string(APPEND failures "\n  ${relative}: ${line} (a window header in an engine)")
      endif()
    endforeach()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layering:${failures}")
endif()
message(STATUS "Layering holds.")
