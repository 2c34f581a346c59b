# One interface target carrying our warning flags and the floating-point rules the
# measures depend on (no contraction into fused multiply-add, no fast-math).
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(COROLANE_WERROR)
  target_compile_options(project_warnings INTERFACE -Werror)
endif()
add_compile_options(-ffp-contract=off)
target_link_libraries(project_warnings INTERFACE project_sanitizers)
