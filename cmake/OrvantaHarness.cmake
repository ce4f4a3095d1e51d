# How the tests under tests/ are registered with CTest, apart from the ones
# gtest_discover_tests finds in a GoogleTest binary (those keep GoogleTest's
# Suite.Test names).
#
#   orvanta_add_test (NAME area.case COMMAND command args...
#                     [SERVERS servers...] [LABELS labels...] [TIMEOUT seconds]
#                     [ENVIRONMENT VAR=value...])
#
# Every name is area.case: lower-case words joined by "-", the area named
# after the test's folder (app.first-start, x11-window.repaint). The area is
# also the test's label, so `ctest -L x11-window` runs one folder's tests.
#
# SERVERS names the shared servers a test starts, which become CTest resource
# locks, so that `ctest -j` never runs two such tests side by side:
#   x-display    an X server (Xvfb, also under xvfb-run or for Wine):
#                xvfb-run -a picks a display number by looking for a free one
#                before its server takes it, so two at once can pick the same.
#   jack-server  a JACK server: libjack names a client's socket in /dev/shm
#                after the client alone, not its server, so two clients of one
#                name (the tone client, jack_lsp) on two servers at once can
#                take each other's socket; and JACK keeps one machine-wide
#                table of eight servers.
#
# End-to-end scripts built on tests/harness list their own cases
# (`script --list`), and every case becomes a test of its own, so a case is
# declared once, in the script's table:
#
#   orvanta_add_case_tests (AREA area SCRIPT path/to/script.py
#                           [ARGS arguments before the case...]
#                           [LIST_ARGS arguments for --list...]
#                           [SERVERS servers...] [LABELS labels...] [TIMEOUT seconds])
#
# makes the tests area.<case>, each run as
#   script.py --output <build>/test-output/area ARGS... <case>
# which CTest shows skipped when it exits with status 77 (a case that cannot
# do its job on this machine, tests/harness/cases.py)
# for every case that `script.py --list LIST_ARGS...` prints: LIST_ARGS tell a
# script what this build has (the plugin formats, say), when some of its cases
# need more than every build makes.

set (ORVANTA_HARNESS_DIR "${CMAKE_CURRENT_LIST_DIR}/../tests/harness")
# Every test, and every script's --list, finds the package `harness` through
# PYTHONPATH, so that no script reaches for it by its own path.
get_filename_component (ORVANTA_HARNESS_PYTHONPATH "${CMAKE_CURRENT_LIST_DIR}/../tests" ABSOLUTE)
set (ORVANTA_TEST_SERVERS x-display jack-server)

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

function (orvanta_add_test)
    cmake_parse_arguments (PARSE_ARGV 0 arg "" "NAME;TIMEOUT" "COMMAND;SERVERS;LABELS;ENVIRONMENT")

    # A name in another style, or a server not in the list, would still run:
    # it would only be missed by `ctest -L area` or, worse, hold a lock that
    # no other test takes.
    if (NOT arg_NAME MATCHES "^([a-z0-9]+(-[a-z0-9]+)*)\\.[a-z0-9]+(-[a-z0-9]+)*$")
        message (FATAL_ERROR "Test name '${arg_NAME}' is not area.case in lower-case words joined by '-'")
    endif()
    set (area "${CMAKE_MATCH_1}")
    foreach (server IN LISTS arg_SERVERS)
        if (NOT server IN_LIST ORVANTA_TEST_SERVERS)
            message (FATAL_ERROR "${arg_NAME}: unknown server '${server}' (known: ${ORVANTA_TEST_SERVERS})")
        endif()
    endforeach()

    set (labels "${area}" ${arg_LABELS})
    add_test (NAME "${arg_NAME}" COMMAND ${arg_COMMAND})
    set_tests_properties ("${arg_NAME}" PROPERTIES LABELS "${labels}")
    if (arg_TIMEOUT)
        set_tests_properties ("${arg_NAME}" PROPERTIES TIMEOUT "${arg_TIMEOUT}")
    endif()
    if (arg_SERVERS)
        set_tests_properties ("${arg_NAME}" PROPERTIES RESOURCE_LOCK "${arg_SERVERS}")
    endif()
    set (environment "PYTHONPATH=${ORVANTA_HARNESS_PYTHONPATH}" ${arg_ENVIRONMENT})
    set_tests_properties ("${arg_NAME}" PROPERTIES ENVIRONMENT "${environment}")
endfunction()

function (orvanta_add_case_tests)
    cmake_parse_arguments (PARSE_ARGV 0 arg "" "AREA;SCRIPT;TIMEOUT" "ARGS;LIST_ARGS;SERVERS;LABELS")
    orvanta_find_harness_python()

    execute_process (COMMAND "${CMAKE_COMMAND}" -E env "PYTHONPATH=${ORVANTA_HARNESS_PYTHONPATH}"
                             "${ORVANTA_HARNESS_PYTHON}" "${arg_SCRIPT}" --list ${arg_LIST_ARGS}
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
        orvanta_add_test (NAME "${arg_AREA}.${case}"
                          COMMAND "${ORVANTA_HARNESS_PYTHON}" "${arg_SCRIPT}"
                                  --output "${CMAKE_BINARY_DIR}/test-output/${arg_AREA}"
                                  ${arg_ARGS} "${case}"
                          SERVERS ${arg_SERVERS}
                          LABELS ${arg_LABELS}
                          TIMEOUT "${arg_TIMEOUT}")
        # A case that cannot do its job on this machine exits with this
        # status (harness.checks.SKIPPED_STATUS), and CTest shows it skipped.
        set_tests_properties ("${arg_AREA}.${case}" PROPERTIES SKIP_RETURN_CODE 77)
    endforeach()
endfunction()
