# One warning set for every target of the project.
add_library(sidrel_warnings INTERFACE)
target_compile_options(sidrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wdouble-promotion
  -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wsuggest-override>)
if(SIDREL_WERROR)
  target_compile_options(sidrel_warnings INTERFACE -Werror)
endif()
