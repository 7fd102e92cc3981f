# Settings of the build. Values that differ between a development build
# and a release (keys, hosts, the system root) are cache variables here and
# reach the code only through generated headers.

set(HALVOREN_ORGANIZATION_NAME "OstrevaleInc")
set(HALVOREN_APPLICATION_NAME "Halvoren")
set(HALVOREN_ORGANIZATION_DOMAIN "halvoren.example" CACHE STRING
    "Organization domain set on the application")

# Host of the service's web site, which also serves the announcements.
set(HALVOREN_WEBSITE_HOST "www.halvoren.example" CACHE STRING
    "Host name of the service's web site")

# Host of the service's update server: version check, configuration,
# public address and location look-ups.
set(HALVOREN_UPDATE_HOST "update.halvoren.example" CACHE STRING
    "Host name of the service's update server")

# Host of the partner web shop that sells personal remote VPN servers.
set(HALVOREN_PARTNER_SHOP_HOST "shop.halvoren-partner.example" CACHE STRING
    "Host name of the partner web shop of personal remote VPN servers")

# Prefix under which the programs find the macOS system programs
# (/sbin/route, /usr/sbin/networksetup, ...). Empty on macOS; elsewhere it
# points into the build tree, where our stand-ins keep their state.
if(APPLE)
    set(_default_system_root "")
else()
    set(_default_system_root "${CMAKE_BINARY_DIR}/standin-root")
endif()
set(HALVOREN_SYSTEM_ROOT "${_default_system_root}" CACHE PATH
    "Root prefix of the system programs that the programs run")

file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_SOURCE_DIR}/cmake/buildconfig.h.in"
               "${CMAKE_BINARY_DIR}/generated/buildconfig.h" @ONLY)
