# The adapter's test runs the adapter laid out in the bundle.
if(TARGET engines_tst_openvpnadapter)
    add_dependencies(engines_tst_openvpnadapter openvpn_adapter)
endif()
