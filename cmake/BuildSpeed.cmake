# What lets a fresh two-core machine build the four trees of `bash setup.sh test` in minutes.

# No library or test program generates a header that another one's moc step reads, so a target's
# files compile while the libraries it links are still being built, which keeps both cores busy.
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)

# lld links the test programs several times faster than the default linker; it is used where it is
# installed (setup.sh installs it).
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld VELMARU_LINKS_WITH_LLD)
if(VELMARU_LINKS_WITH_LLD)
  add_link_options(-fuse-ld=lld)
endif()

# Each library and test program compiles its files in batches (a unity build): a batch parses the
# Qt and GoogleTest headers and instantiates their templates once instead of once per file. Helpers
# in anonymous namespaces therefore need names of their own within a folder, or their file is kept
# out (SKIP_UNITY_BUILD_INCLUSION). -DVELMARU_UNITY_BUILD=OFF compiles file by file.
option(VELMARU_UNITY_BUILD "Compile the libraries and test programs in batches of files" ON)
set(VELMARU_UNITY_BATCH_SIZE 8 CACHE STRING "Most files in a batch of a unity build")

function(velmaru_compile_in_batches target)
  # Batches of about equal size, so that no small one is left over.
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources files)
  math(EXPR batches "(${files} + ${VELMARU_UNITY_BATCH_SIZE} - 1) / ${VELMARU_UNITY_BATCH_SIZE}")
  math(EXPR batch_size "(${files} + ${batches} - 1) / ${batches}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${VELMARU_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE ${batch_size})
  if(VELMARU_UNITY_BUILD)
    # In a batch every source file is an included one, so GCC takes a class of a source file that
    # uses that file's anonymous namespace (a test fixture, a pimpl) for one of a header.
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
endfunction()
