# CLI11 and nlohmann_json, both header-only. A native build finds the
# installed packages. A cross-build takes the same headers from the build
# machine: only their own folders are put on the include path (through a
# folder of links), never the whole of /usr/include, whose system headers
# would shadow the target's.
if(CMAKE_CROSSCOMPILING)
  set(QLXBS_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the header-only libraries lie on the build machine")
  set(staged ${CMAKE_BINARY_DIR}/header-only)
  file(MAKE_DIRECTORY ${staged})
  foreach(folder CLI nlohmann)
    if(NOT EXISTS ${QLXBS_HOST_INCLUDE_DIR}/${folder})
      message(FATAL_ERROR "${QLXBS_HOST_INCLUDE_DIR}/${folder} is missing: install libcli11-dev and nlohmann-json3-dev")
    endif()
    file(CREATE_LINK ${QLXBS_HOST_INCLUDE_DIR}/${folder} ${staged}/${folder} SYMBOLIC)
  endforeach()
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${staged})
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${staged})
else()
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)
endif()
