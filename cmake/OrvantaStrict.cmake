# What a configure does when something a check needs is missing (an unmended
# JUCE, a sanitizer runtime, the validators' sources).
#
# A strict configure (ORVANTA_STRICT=ON, or CI or ORVANTA_STRICT set in the
# environment, as .ci/run and tools/test.sh --strict do) stops at the first
# such gap with one line: a green run there means every check ran. Any other
# configure goes on without the check, and names everything it left out in
# one line at its end, so that a newcomer's clone still builds and tests.

option (ORVANTA_STRICT "Stop the configure where a check would be left out" OFF)

function (orvanta_environment_says_yes variable out_var)
    set (value "$ENV{${variable}}")
    string (TOLOWER "${value}" value)
    if (value STREQUAL "" OR value MATCHES "^(0|false|no|off)$")
        set (${out_var} FALSE PARENT_SCOPE)
    else()
        set (${out_var} TRUE PARENT_SCOPE)
    endif()
endfunction()

orvanta_environment_says_yes (CI orvanta_strict_ci)
orvanta_environment_says_yes (ORVANTA_STRICT orvanta_strict_environment)

if (ORVANTA_STRICT OR orvanta_strict_ci OR orvanta_strict_environment)
    set (ORVANTA_STRICT_CONFIGURE TRUE)
else()
    set (ORVANTA_STRICT_CONFIGURE FALSE)
endif()

# Says that the check CHECK is left out, for the reason REASON. A strict
# configure stops here; any other notes it for the line at its end.
function (orvanta_check_left_out check reason)
    if (ORVANTA_STRICT_CONFIGURE)
        # Indented, the line is shown as it stands, not wrapped.
        message (FATAL_ERROR " Strict configure: ${check} would not run: ${reason}")
    endif()
    set_property (GLOBAL APPEND PROPERTY ORVANTA_CHECKS_LEFT_OUT "${check} (${reason})")
endfunction()

function (orvanta_report_checks_left_out)
    get_property (left_out GLOBAL PROPERTY ORVANTA_CHECKS_LEFT_OUT)
    if (left_out)
        list (JOIN left_out "; " left_out)
        # One line on the console (stderr, which the build script shows).
        message (NOTICE "Checks left out of this build: ${left_out}")
    endif()
endfunction()

cmake_language (DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL orvanta_report_checks_left_out)
