# ORVANE_READER_SOURCES: the readers of outside bytes (JSON, playlists, the environment file, the
# secure store) and what they need, none of the views. The fuzz targets (fuzz/) and the
# thread-sanitizer build (the "tsan" preset) compile only these. ORVANE_READER_SOURCE_DIR is the
# folder of the system's sources.
set(ORVANE_READER_GLOBS
    platform/json/*.cpp platform/log/*.cpp platform/env/*.cpp platform/async/*.cpp platform/text/*.cpp
    platform/http/*.cpp core/utils/*.cpp core/errors/*.cpp core/network/*.cpp domain/entities/*.cpp
    data/models/*.cpp data/utils/*.cpp
    presentation/live_tv/models/*.cpp presentation/live_tv/services/m3u/*.cpp)
set(ORVANE_READER_SOURCES
    ${ORVANE_READER_SOURCE_DIR}/platform/store/encrypted_file_secure_storage.cpp
    ${ORVANE_READER_SOURCE_DIR}/platform/store/secure_key_backend.cpp
    ${ORVANE_READER_SOURCE_DIR}/platform/store/interrupted_save_files.cpp
    ${ORVANE_READER_SOURCE_DIR}/platform/system/memory_pages.cpp
    ${ORVANE_READER_SOURCE_DIR}/presentation/live_tv/services/xtream_live_service.cpp
    ${ORVANE_READER_SOURCE_DIR}/presentation/utils/xtream_credentials_parser.cpp)
foreach(pattern IN LISTS ORVANE_READER_GLOBS)
    file(GLOB found CONFIGURE_DEPENDS ${ORVANE_READER_SOURCE_DIR}/${pattern})
    list(APPEND ORVANE_READER_SOURCES ${found})
endforeach()
# The libraries they use.
set(ORVANE_READER_LIBRARIES
    Qt6::Core Qt6::Network Qt6::Concurrent QCoro6::Core QCoro6::Network PkgConfig::SODIUM simdjson::simdjson qt6keychain)
