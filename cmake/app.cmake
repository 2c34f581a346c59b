# corolane_app_program(target [NAME file-name]): the executable lands in the program folder
# under its file name there (for example "mmpose.exe" for the default keypoint detector).
function(corolane_app_program target)
  cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${COROLANE_APP_DIR})
  if(ARG_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_NAME} SUFFIX "")
  endif()
endfunction()
