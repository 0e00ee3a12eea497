# velkaris_install_qt_notices(DESTINATION SOURCE_FILE NAME [SOURCE_FILE NAME]...):
# installs into DESTINATION the licence texts and notices that a binary with
# a static Qt carries, taken from Qt's source as built: the .orig tarball in
# VELKARIS_QT_SOURCE, version VELKARIS_QT_SOURCE_VERSION. Each pair is a file
# in Qt's source and its name in DESTINATION; the lists differ by Qt version,
# as Qt moves its licence files, and by what each build links in.

# The bundled code whose notices sit at the same place in Qt 6.4 and 6.8 and
# that both static Qts link in. zlib's and libpng's licences ask nothing of a
# binary; the ICC profile, MD4, MD5 and SHA-1 are public domain, Keccak,
# SipHash and BLAKE2 CC0.
set(VELKARIS_QT_BUNDLED_NOTICES
    src/3rdparty/harfbuzz-ng/COPYING               HarfBuzz.txt
    src/3rdparty/pcre2/LICENCE                     PCRE2.txt
    src/3rdparty/pcre2/LICENCE-SLJIT               PCRE2-SLJIT.txt
    src/3rdparty/double-conversion/LICENSE         double-conversion.txt
    src/3rdparty/tinycbor/LICENSE                  TinyCBOR.txt
    src/3rdparty/easing/LICENSE                    Easing-Equations.txt
    src/3rdparty/rfc6234/LICENSE                   RFC6234-SHA.txt
    src/3rdparty/sha3/BRG_ENDIAN_LICENSE           SHA-3-brg_endian.txt
    src/gui/painting/QIMAGETRANSFORM_LICENSE.txt   Smooth-Scaling.txt
    src/gui/painting/XCONSORTIUM_LICENSE.txt       X-Consortium.txt)

# Unicode's character database and locale data, in every Qt. Qt 6.4 keeps one
# notice for both beside the code; Qt 6.8 gives each its own licence, by its
# SPDX name: the character database's (Unicode-DFS-2016), the locale data's
# (Unicode-3.0).
string(REGEX MATCH "^([0-9]+:)?([0-9]+\\.[0-9]+)" qt_source_release "${VELKARIS_QT_SOURCE_VERSION}")
if(CMAKE_MATCH_2 VERSION_LESS 6.8)
    set(VELKARIS_QT_UNICODE_NOTICES
        src/corelib/text/UNICODE_LICENSE.txt       Unicode.txt)
else()
    set(VELKARIS_QT_UNICODE_NOTICES
        LICENSES/Unicode-DFS-2016.txt              Unicode-DFS-2016.txt
        LICENSES/Unicode-3.0.txt                   Unicode-3.0.txt)
endif()

function(velkaris_install_qt_notices destination)
    set(pairs ${ARGN})
    file(GLOB qt_orig ${VELKARIS_QT_SOURCE}/qt6-base_*.orig.tar.*)
    list(FILTER qt_orig EXCLUDE REGEX "\\.asc$")
    if(NOT qt_orig)
        message(FATAL_ERROR "VELKARIS_QT_SOURCE (${VELKARIS_QT_SOURCE}) holds no qt6-base .orig tarball")
    endif()
    # Unpacked once per Qt version and list of notices: unpacking reads the whole tarball.
    set(notices_dir ${CMAKE_CURRENT_BINARY_DIR}/qt-source-${VELKARIS_QT_SOURCE_VERSION})
    set(patterns)
    set(rest ${pairs})
    while(rest)
        list(POP_FRONT rest source_file notice)
        list(APPEND patterns */${source_file})
    endwhile()
    set(extracted_list)
    if(EXISTS ${notices_dir}/extracted)
        file(READ ${notices_dir}/extracted extracted_list)
    endif()
    if(NOT extracted_list STREQUAL "${patterns}")
        file(REMOVE_RECURSE ${notices_dir})
        file(ARCHIVE_EXTRACT INPUT ${qt_orig} DESTINATION ${notices_dir} PATTERNS ${patterns})
        file(WRITE ${notices_dir}/extracted "${patterns}")
    endif()
    set(rest ${pairs})
    while(rest)
        list(POP_FRONT rest source_file notice)
        file(GLOB extracted ${notices_dir}/*/${source_file})
        if(NOT extracted)
            message(FATAL_ERROR "Qt's source ${qt_orig} has no ${source_file}")
        endif()
        install(FILES ${extracted} DESTINATION ${destination} RENAME ${notice})
    endwhile()
endfunction()
