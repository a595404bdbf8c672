# Fails the configuration when tolvek_logic links anything: the logic is plain C++ and reaches
# the system only through the interfaces the program core receives. Included once every
# target is defined, so that a link added anywhere is seen.
foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
    get_target_property(linked tolvek_logic ${property})
    if(linked)
        message(FATAL_ERROR "tolvek_logic must link nothing but the standard library; "
            "its ${property} names: ${linked}")
    endif()
endforeach()
