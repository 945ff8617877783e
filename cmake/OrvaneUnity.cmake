# orvane_unity_batches(<target> <batch size>): compiles the target's own C++ sources in batches,
# each batch one file of sources of one folder (in name order), so that the heavy Qt headers are
# read once per batch. File-local names therefore must be unique among the files of a folder.
# Generated sources and those with compile properties of their own are left alone.
function(orvane_unity_batches target batch_size)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(count_prefix "")
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.cpp$")
            continue()
        endif()
        if(NOT IS_ABSOLUTE ${source})
            set(source ${source_dir}/${source})
        endif()
        get_filename_component(folder ${source} DIRECTORY)
        string(MAKE_C_IDENTIFIER "${folder}" key)
        if(NOT DEFINED files_in_${key})
            set(files_in_${key} 0)
        endif()
        math(EXPR batch "${files_in_${key}} / ${batch_size}")
        math(EXPR files_in_${key} "${files_in_${key}} + 1")
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
        string(MAKE_C_IDENTIFIER "${rel}_${batch}" group)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${group})
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # A batch includes its sources like headers, where GCC warns of coroutine frames and lambdas
    # holding file-local types; in a source of its own that is fine.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
endfunction()
