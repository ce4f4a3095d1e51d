# orvanta-analyze is plain C++ over the core's analysis and libsndfile: no
# JUCE at all may reach its binary, let alone the processor, the editor, the
# GUI or JUCE's initialiser.
#   cmake -DPROGRAM=path -DNM=nm -P AnalyzerSymbols.cmake
execute_process (COMMAND "${NM}" -C "${PROGRAM}" OUTPUT_VARIABLE symbols RESULT_VARIABLE status)

if (NOT status EQUAL 0 OR NOT symbols MATCHES "PlainTuner|YinPitchEstimator")
    message (FATAL_ERROR "nm could not list the analysis in ${PROGRAM} (${status})")
endif()

if (NOT symbols MATCHES "sf_open_fd")
    message (FATAL_ERROR "nm finds no call into libsndfile in ${PROGRAM}")
endif()

string (REPLACE "\n" ";" lines "${symbols}")
set (found)

foreach (line IN LISTS lines)
    string (TOLOWER "${line}" lower)

    if (lower MATCHES "juce" OR line MATCHES "QuillmarkAudioProcessor|TunerDisplayPainter|ReferenceDragControl")
        list (APPEND found "${line}")
    endif()
endforeach()

list (LENGTH found count)
if (count GREATER 0)
    list (SUBLIST found 0 10 shown)
    list (JOIN shown "\n  " shown)
    message (FATAL_ERROR "${count} symbols of JUCE, the processor or the editor in ${PROGRAM}, among them:\n  ${shown}")
endif()
