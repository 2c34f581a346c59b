# One interface target carrying the sanitizer flags of the build, chosen by COROLANE_SANITIZE:
#   ""        no sanitizer (release)
#   "address" AddressSanitizer and UndefinedBehaviorSanitizer, any undefined behaviour fatal
#   "fuzz"    the same for libFuzzer targets (clang): the libraries get the fuzzer's coverage
#             instrumentation, only the targets in fuzz/ link its main
# project_warnings carries it, so every target of ours is built and linked the same way.
set(COROLANE_SANITIZE "" CACHE STRING "Sanitizers: empty, address (ASan + UBSan) or fuzz (libFuzzer)")
set_property(CACHE COROLANE_SANITIZE PROPERTY STRINGS "" address fuzz)

add_library(project_sanitizers INTERFACE)
if(COROLANE_SANITIZE STREQUAL "address")
  set(_corolane_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(project_sanitizers INTERFACE ${_corolane_san} -g)
  target_link_options(project_sanitizers INTERFACE ${_corolane_san})
elseif(COROLANE_SANITIZE STREQUAL "fuzz")
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "The fuzz build needs clang (libFuzzer); configure it with the fuzz preset")
  endif()
  set(_corolane_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_compile_options(project_sanitizers INTERFACE ${_corolane_san} -fsanitize=fuzzer-no-link -g)
  target_link_options(project_sanitizers INTERFACE ${_corolane_san})
elseif(NOT COROLANE_SANITIZE STREQUAL "")
  message(FATAL_ERROR "COROLANE_SANITIZE must be empty, address or fuzz, not '${COROLANE_SANITIZE}'")
endif()

# In a sanitizer build every test runs under cmake/sanitizer_run: the reports of the test and
# of every program it starts go to files, and any report fails the test and is printed in its
# output (a child's report would otherwise be lost in a parent that ignores its status).
if(COROLANE_SANITIZE STREQUAL "address")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/sanitizer_run)
endif()
