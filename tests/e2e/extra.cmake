# End-to-end tests run the built tool and engines from a bundle of their own.
foreach(test IN ITEMS dnshandlers openvpntunnel tunnellab tunnelhandlers)
    if(TARGET e2e_tst_${test})
        add_dependencies(e2e_tst_${test} Kalvix openvpn_adapter halvoren_engines)
    endif()
endforeach()

# The OpenConnect tunnel test runs the bundle's openconnect through the tool,
# which runs the route and ifconfig stand-ins for the in-process script.
if(TARGET e2e_tst_openconnecttunnel)
    add_dependencies(e2e_tst_openconnecttunnel Kalvix openconnect_engine standin_route standin_ifconfig)
endif()

# The stealth tunnels also need the forwarders.
if(TARGET e2e_tst_stealthtunnels)
    add_dependencies(e2e_tst_stealthtunnels Kalvix openvpn_adapter halvoren_engines halvoren_stealth_engines)
endif()

# The tunnel handlers change routes and pf rules through the stand-ins,
# and kill programs through killall.
if(TARGET e2e_tst_tunnelhandlers)
    add_dependencies(e2e_tst_tunnelhandlers standin_route standin_ifconfig standin_pfctl standin_killall)
endif()

# The service handlers' lab test runs openvpn through the tool.
if(TARGET e2e_tst_servicehandlerslab)
    add_dependencies(e2e_tst_servicehandlerslab Kalvix openvpn_adapter halvoren_engines)
endif()
