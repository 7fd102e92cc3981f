# The configuration reader under a deployment whose shadowsocks pair has the
# wrong length. The test links its own copy of the reader, compiled against
# a buildkeys.h that only this target sees; the linker then takes no copy
# from the library.
target_sources(config_tst_configjsonbadkeys PRIVATE ${CMAKE_SOURCE_DIR}/config/configjson.cpp)
target_include_directories(config_tst_configjsonbadkeys BEFORE PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/config/badkeys)
