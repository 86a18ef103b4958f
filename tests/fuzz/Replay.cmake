# The normal build's guard for the fuzz targets: every fuzz_<name>.cpp is
# also linked with a GoogleTest driver that feeds it each file of
# corpus/<name>/ and regressions/<name>/, so a crash once found stays tested.
file(GLOB SIDREL_FUZZ_REPLAY_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_*.cpp)
foreach(source IN LISTS SIDREL_FUZZ_REPLAY_SOURCES)
  get_filename_component(target ${source} NAME_WE)
  string(REGEX REPLACE "^fuzz_" "" name ${target})
  add_executable(sidrel_replay_${name} ${source} ${CMAKE_CURRENT_LIST_DIR}/FuzzReplayTest.cpp)
  target_link_libraries(sidrel_replay_${name} PRIVATE sidrel_test_support GTest::gtest_main)
  target_compile_definitions(sidrel_replay_${name} PRIVATE
    SIDREL_FUZZ_INPUTS="${CMAKE_CURRENT_LIST_DIR}" SIDREL_FUZZ_NAME="${name}")
  gtest_discover_tests(sidrel_replay_${name} TEST_PREFIX "${target}." DISCOVERY_MODE PRE_TEST)
endforeach()
