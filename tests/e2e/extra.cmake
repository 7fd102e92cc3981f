# End-to-end tests run the built tool and engines from a bundle of their own.
foreach(test IN ITEMS openvpntunnel tunnellab)
    if(TARGET e2e_tst_${test})
        add_dependencies(e2e_tst_${test} Kalvix openvpn_adapter halvoren_engines)
    endif()
endforeach()

# The service handlers' lab test runs openvpn through the tool.
if(TARGET e2e_tst_servicehandlerslab)
    add_dependencies(e2e_tst_servicehandlerslab Kalvix openvpn_adapter halvoren_engines)
endif()
