# One warning set for every target of the project.
add_library(sidrel_warnings INTERFACE)
target_compile_options(sidrel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wsuggest-override>)
if(SIDREL_WERROR)
  target_compile_options(sidrel_warnings INTERFACE -Werror)
endif()
