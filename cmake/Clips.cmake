# The strike clips the game plays, as committed under assets/avi/: the one list the build,
# the install and the scripts use. The names are in the order of the players (Animate1 …),
# the order the C++ table in game/Clips.h keeps too.
set(TULVO_CLIP_NAMES tulvo molot zagim Shoker Gun)
# Each further variant of every clip is a file <name><variant>.avi beside it: one entry here.
# @2x: drawn at twice the size for high-density screens (Qt's naming), as game/Clips.h says.
set(TULVO_CLIP_VARIANTS @2x)

set(TULVO_CLIP_SOURCE_DIR ${PROJECT_SOURCE_DIR}/assets/avi)

# TULVO_CLIP_FILES: every clip file, each clip's variants after it. A committed clip that is
# missing is a broken tree: the game would show a blank player for it.
set(TULVO_CLIP_FILES)
set(clip_lines)
foreach(name IN LISTS TULVO_CLIP_NAMES)
    set(line)
    foreach(variant "" ${TULVO_CLIP_VARIANTS})
        set(file ${name}${variant}.avi)
        if(NOT EXISTS ${TULVO_CLIP_SOURCE_DIR}/${file})
            message(FATAL_ERROR "assets/avi/${file} is missing: `cmake --build <dir> --target artwork` redraws it")
        endif()
        list(APPEND TULVO_CLIP_FILES ${file})
        string(APPEND line " ${file}")
    endforeach()
    string(STRIP "${line}" line)
    string(APPEND clip_lines "${line}\n")
endforeach()

# What the scripts and the tests read instead of a copy of the list: one line a player, its
# clip's files separated by spaces, the clip itself first.
set(TULVO_CLIP_LIST ${PROJECT_BINARY_DIR}/clips.txt)
file(CONFIGURE OUTPUT ${TULVO_CLIP_LIST} CONTENT "${clip_lines}")
unset(clip_lines)
unset(line)
unset(file)

# Copies every clip into avi/ beside TARGET's program in the build tree, where the game looks
# for them first, so a built program runs from any working directory.
function(tulvo_clips_beside target)
    get_target_property(dir ${target} RUNTIME_OUTPUT_DIRECTORY)
    if(NOT dir)
        get_target_property(dir ${target} BINARY_DIR)
    endif()
    set(copies)
    foreach(file IN LISTS TULVO_CLIP_FILES)
        set(src ${TULVO_CLIP_SOURCE_DIR}/${file})
        set(dst ${dir}/avi/${file})
        add_custom_command(OUTPUT ${dst} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
            DEPENDS ${src} COMMENT "Clip ${file} beside ${target}")
        list(APPEND copies ${dst})
    endforeach()
    add_custom_target(${target}_clips DEPENDS ${copies})
    add_dependencies(${target} ${target}_clips)
endfunction()

# Installs every clip into DESTINATION.
function(tulvo_install_clips destination)
    list(TRANSFORM TULVO_CLIP_FILES PREPEND ${TULVO_CLIP_SOURCE_DIR}/ OUTPUT_VARIABLE files)
    install(FILES ${files} DESTINATION ${destination})
endfunction()

# The clips as the man page names them: "a, b, c and d." in troff, one name a line (never
# hyphenated), each name ending in VARIANT ("" for the clips themselves).
function(tulvo_clips_troff out variant)
    list(LENGTH TULVO_CLIP_NAMES count)
    math(EXPR last "${count} - 1")
    set(text)
    set(i 0)
    foreach(name IN LISTS TULVO_CLIP_NAMES)
        set(file ${name}${variant}.avi)
        math(EXPR next "${i} + 1")
        if(i EQUAL last)
            string(APPEND text ".IR \\%${file} .")
        elseif(next EQUAL last)
            string(APPEND text ".I \\%${file}\nand\n")
        else()
            string(APPEND text ".IR \\%${file} ,\n")
        endif()
        set(i ${next})
    endforeach()
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Every variant of the clips as the man page names them: a sentence on what the variant is, then
# its files.
function(tulvo_clip_variants_troff out)
    set(text)
    foreach(variant IN LISTS TULVO_CLIP_VARIANTS)
        if(NOT variant MATCHES "^@([0-9.]+)x$")
            message(FATAL_ERROR "the man page has no words for the clip variant ${variant}")
        endif()
        set(times "${CMAKE_MATCH_1} times")
        if(CMAKE_MATCH_1 STREQUAL "2")
            set(times twice)
        endif()
        tulvo_clips_troff(files ${variant})
        string(APPEND text "The same clips drawn at ${times} the size, for high-density screens:\n${files}\n")
    endforeach()
    string(STRIP "${text}" text)
    set(${out} "${text}" PARENT_SCOPE)
endfunction()
