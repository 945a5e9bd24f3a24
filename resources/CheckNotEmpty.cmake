# Run with cmake -P before files are embedded: fails when one of FILES is missing or empty, as a
# file made at build time is when the program that makes it has not run.
foreach(file IN LISTS FILES)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "Embedded resource ${file} is missing.")
    endif()
    file(SIZE "${file}" size)
    if(size EQUAL 0)
        message(FATAL_ERROR "Embedded resource ${file} is empty: the program that makes it has not run.")
    endif()
endforeach()
