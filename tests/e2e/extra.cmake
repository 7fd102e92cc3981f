# End-to-end tests run the built tool and engines from a bundle of their own.
foreach(test IN ITEMS dnshandlers openvpntunnel tunnellab)
    if(TARGET e2e_tst_${test})
        add_dependencies(e2e_tst_${test} Kalvix openvpn_adapter halvoren_engines)
    endif()
endforeach()
