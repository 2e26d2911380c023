# Read by cpack for each generator: which layout goes into which package.
if(CPACK_GENERATOR STREQUAL "DEB")
    set(CPACK_COMPONENTS_ALL instalado)
else()
    set(CPACK_COMPONENTS_ALL portatil)
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
endif()
