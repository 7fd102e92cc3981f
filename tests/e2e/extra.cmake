# End-to-end tests run the built tool and engines from a bundle of their own.
foreach(test IN ITEMS openvpntunnel tunnellab tunnelhandlers)
    if(TARGET e2e_tst_${test})
        add_dependencies(e2e_tst_${test} Kalvix openvpn_adapter halvoren_engines)
    endif()
endforeach()

# The tunnel handlers change routes and pf rules through the stand-ins,
# and kill programs through killall.
if(TARGET e2e_tst_tunnelhandlers)
    add_dependencies(e2e_tst_tunnelhandlers standin_route standin_ifconfig standin_pfctl standin_killall)
endif()
