# Installs the web cases' node packages, exactly as package-lock.json pins
# them, into DESTINATION; again only when the lock file has changed.
file (MAKE_DIRECTORY "${DESTINATION}")
file (SHA256 "${SOURCE}/package-lock.json" wanted)

if (EXISTS "${DESTINATION}/installed-lock" AND EXISTS "${DESTINATION}/node_modules")
    file (READ "${DESTINATION}/installed-lock" installed)
    if (installed STREQUAL wanted)
        return()
    endif()
endif()

foreach (name IN ITEMS package.json package-lock.json .npmrc)
    file (COPY "${SOURCE}/${name}" DESTINATION "${DESTINATION}")
endforeach()

execute_process (COMMAND "${NPM}" ci --no-audit --no-fund
                 WORKING_DIRECTORY "${DESTINATION}" RESULT_VARIABLE status)
if (NOT status EQUAL 0)
    message (FATAL_ERROR "npm ci failed (${status})")
endif()
file (WRITE "${DESTINATION}/installed-lock" "${wanted}")
