# End-to-end scripts built on tests/harness. Each script lists its own cases
# (`script --list`), and every case becomes a CTest test of its own, so a case
# is declared once, in the script's table.
#
#   orvanta_add_case_tests (PREFIX e2e SCRIPT path/to/script.py
#                           [ARGS arguments before the case...]
#                           [LIST_ARGS arguments for --list...]
#                           [LABELS labels...] [TIMEOUT seconds])
#
# makes the tests PREFIX.<case>, each run as
#   script.py --output <build>/test-output/PREFIX ARGS... <case>
# for every case that `script.py --list LIST_ARGS...` prints: LIST_ARGS tell a
# script what this build has (the plugin formats, say), when some of its cases
# need more than every build makes.

set (ORVANTA_HARNESS_DIR "${CMAKE_CURRENT_LIST_DIR}/../tests/harness")

# The scripts need Pillow and numpy (Debian's python3-pil and python3-numpy).
# The first python3 on PATH may be another installation without them (pyenv,
# a virtual environment), so each candidate is asked.
function (orvanta_find_harness_python)
    if (ORVANTA_HARNESS_PYTHON)
        return()
    endif()

    find_package (Python3 COMPONENTS Interpreter QUIET)
    set (candidates "")
    if (Python3_EXECUTABLE)
        list (APPEND candidates "${Python3_EXECUTABLE}")
    endif()
    list (APPEND candidates /usr/bin/python3)

    foreach (candidate IN LISTS candidates)
        execute_process (COMMAND "${candidate}" -c "import PIL.ImageGrab, numpy"
                         RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
        if (status EQUAL 0)
            set (ORVANTA_HARNESS_PYTHON "${candidate}" CACHE FILEPATH
                 "Python 3 with Pillow and numpy, for the end-to-end tests")
            return()
        endif()
    endforeach()

    message (FATAL_ERROR "No Python 3 with Pillow and numpy was found (tried: ${candidates}); "
                        "tools/install-deps.sh installs python3-pil and python3-numpy.")
endfunction()

function (orvanta_add_case_tests)
    cmake_parse_arguments (PARSE_ARGV 0 arg "" "PREFIX;SCRIPT;TIMEOUT" "ARGS;LIST_ARGS;LABELS")
    orvanta_find_harness_python()

    execute_process (COMMAND "${ORVANTA_HARNESS_PYTHON}" "${arg_SCRIPT}" --list ${arg_LIST_ARGS}
                     OUTPUT_VARIABLE listed ERROR_VARIABLE errors RESULT_VARIABLE status)
    if (NOT status EQUAL 0)
        message (FATAL_ERROR "${arg_SCRIPT} --list failed (${status}):\n${errors}")
    endif()
    string (STRIP "${listed}" listed)
    string (REPLACE "\n" ";" cases "${listed}")
    if (NOT cases)
        message (FATAL_ERROR "${arg_SCRIPT} --list names no cases")
    endif()

    # A case added to the script, or a change to the harness, configures again.
    file (GLOB harness_sources "${ORVANTA_HARNESS_DIR}/*.py")
    set_property (DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${arg_SCRIPT}" ${harness_sources})

    if (NOT arg_TIMEOUT)
        set (arg_TIMEOUT 180)
    endif()

    foreach (case IN LISTS cases)
        add_test (NAME "${arg_PREFIX}.${case}"
                  COMMAND "${ORVANTA_HARNESS_PYTHON}" "${arg_SCRIPT}"
                          --output "${CMAKE_BINARY_DIR}/test-output/${arg_PREFIX}"
                          ${arg_ARGS} "${case}")
        set_tests_properties ("${arg_PREFIX}.${case}" PROPERTIES TIMEOUT "${arg_TIMEOUT}")
        if (arg_LABELS)
            set_tests_properties ("${arg_PREFIX}.${case}" PROPERTIES LABELS "${arg_LABELS}")
        endif()
    endforeach()
endfunction()
