# lumo_add_test(NAME [GUI] SOURCES ... LIBS ... [TIMEOUT s])
# One GoogleTest executable; every test case becomes a CTest test that runs offscreen.
function(lumo_add_test name)
  cmake_parse_arguments(ARG "GUI" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/testmain.cpp)
  target_link_libraries(${name} PRIVATE lumo_options lumo_testsupport GTest::gtest GTest::gmock ${ARG_LIBS})
  if(ARG_GUI)
    target_compile_definitions(${name} PRIVATE LUMO_TEST_GUI)
    target_link_libraries(${name} PRIVATE Qt6::Widgets)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
endfunction()
