# GoogleTest for either target. A native build uses the installed package; a
# cross-build compiles it from its sources (Debian's googletest package puts
# them in /usr/src/googletest), since no Windows libraries of it are
# installed.
if(CMAKE_CROSSCOMPILING)
  set(QLXBS_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for a cross-build")
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  # GoogleTest's own warnings are not ours to fail on.
  add_subdirectory(${QLXBS_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(target gtest gtest_main)
    target_compile_options(${target} PRIVATE -Wno-error)
  endforeach()
  # GoogleTest's own build names them GTest::gtest and GTest::gtest_main
  # already (recent versions); older ones do not.
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
