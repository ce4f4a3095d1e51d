# Mends the Turtle that JUCE 7's LV2 manifest helper writes into a bundle.
# Run as a post-build step, after the helper:
#     cmake -DBUNDLE=<path to Orvanta.lv2> -DPLUGIN_URI=<uri> -P OrvantaMendLv2Turtle.cmake
#
# Each rewrite names the exact text it replaces. A statement that is neither
# in its old form nor in its mended form stops the build, so that a JUCE
# update that writes something else is looked at instead of passed over.
#
# - The plugin is typed doap:Project (doap:maintainer and doap:release are
#   properties of a project) and lv2:AnalyserPlugin (hosts file it there).
# - foaf:mbox is given as a mailto: URI; the bare address would resolve to a
#   file inside the bundle.
# - ui:noUserResize is a feature, not extension data, and opts:interface is
#   extension data, not a feature.
# - JUCE writes one preset per program. The processor has a single program
#   without a name, and selecting it changes nothing, so the nameless preset
#   is dropped, and with it the undeclared "Program" state property that
#   only it used.

if (NOT BUNDLE OR NOT PLUGIN_URI)
    message (FATAL_ERROR "usage: cmake -DBUNDLE=<bundle> -DPLUGIN_URI=<uri> -P ${CMAKE_CURRENT_LIST_FILE}")
endif()

function (orvanta_mend_statement text_var file old new)
    set (text "${${text_var}}")
    string (FIND "${text}" "${old}" old_at)

    if (old_at GREATER_EQUAL 0)
        string (REPLACE "${old}" "${new}" text "${text}")
    else()
        string (FIND "${text}" "${new}" new_at)

        if (new_at LESS 0)
            message (FATAL_ERROR "${file}: neither the statement to mend nor its mended form is there:\n${old}")
        endif()
    endif()

    set (${text_var} "${text}" PARENT_SCOPE)
endfunction()

function (orvanta_read_ttl text_var name)
    set (path "${BUNDLE}/${name}")

    if (NOT EXISTS "${path}")
        message (FATAL_ERROR "${path} is missing: the LV2 manifest helper did not write it")
    endif()

    file (READ "${path}" text)
    set (${text_var} "${text}" PARENT_SCOPE)
endfunction()

#==============================================================================
orvanta_read_ttl (dsp "dsp.ttl")
orvanta_mend_statement (dsp "dsp.ttl"
    "\ta lv2:Plugin ;\n\tdoap:name"
    "\ta lv2:Plugin , lv2:AnalyserPlugin , doap:Project ;\n\tdoap:name")
string (REGEX MATCH "\t\tfoaf:mbox <[^>]*> ;\n" mbox "${dsp}")

if (mbox MATCHES "<([^:>]+@[^>]+)>")
    string (REPLACE "${mbox}" "\t\tfoaf:mbox <mailto:${CMAKE_MATCH_1}> ;\n" dsp "${dsp}")
elseif (NOT mbox MATCHES "<mailto:[^>]+>")
    message (FATAL_ERROR "dsp.ttl: no foaf:mbox with an e-mail address")
endif()

file (WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

#==============================================================================
orvanta_read_ttl (ui "ui.ttl")
orvanta_mend_statement (ui "ui.ttl"
    "\t\topts:interface ,\n\t\tui:noUserResize ,\n\t\tui:resize ;\n"
    "\t\topts:interface ,\n\t\tui:resize ;\n")
orvanta_mend_statement (ui "ui.ttl"
    "\t\tui:noUserResize ,\n\t\topts:interface ,\n\t\topts:options ;\n"
    "\t\tui:noUserResize ,\n\t\topts:options ;\n")
file (WRITE "${BUNDLE}/ui.ttl" "${ui}")

#==============================================================================
# The presets come last in the manifest, after the plugin and its UI.
orvanta_read_ttl (manifest "manifest.ttl")
string (FIND "${manifest}" "<${PLUGIN_URI}:preset1>\n\ta pset:Preset ;" preset_at)

if (preset_at GREATER_EQUAL 0)
    string (SUBSTRING "${manifest}" 0 ${preset_at} manifest)
    string (STRIP "${manifest}" manifest)
    file (WRITE "${BUNDLE}/manifest.ttl" "${manifest}\n")
elseif (manifest MATCHES "pset:Preset")
    message (FATAL_ERROR "manifest.ttl: a preset in a form this step does not know")
endif()
