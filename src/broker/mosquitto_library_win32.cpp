/*
 * Fills the function table from the libmosquitto linked into the program, so that the session
 * calls through the same pointers on either system. The linker has already resolved each function,
 * so nothing here can fail at run time the way a load can.
 */
#include "broker/mosquitto_library.h"

namespace tolvek {

// The library is linked into the program: the table holds its functions, and nothing is loaded.
MosquittoLibrary loadMosquittoLibrary(const std::string&) {
    MosquittoLibrary library;
    // A function added to the table needs its line here too: one left out still compiles, but
    // stays null until the session calls through it.
    library.mosquitto_lib_init = ::mosquitto_lib_init;
    library.mosquitto_lib_cleanup = ::mosquitto_lib_cleanup;
    library.mosquitto_strerror = ::mosquitto_strerror;
    library.mosquitto_connack_string = ::mosquitto_connack_string;
    library.mosquitto_new = ::mosquitto_new;
    library.mosquitto_destroy = ::mosquitto_destroy;
    library.mosquitto_int_option = ::mosquitto_int_option;
    library.mosquitto_threaded_set = ::mosquitto_threaded_set;
    library.mosquitto_username_pw_set = ::mosquitto_username_pw_set;
    library.mosquitto_will_set = ::mosquitto_will_set;
    library.mosquitto_tls_set = ::mosquitto_tls_set;
    library.mosquitto_connect_callback_set = ::mosquitto_connect_callback_set;
    library.mosquitto_publish_callback_set = ::mosquitto_publish_callback_set;
    library.mosquitto_message_callback_set = ::mosquitto_message_callback_set;
    library.mosquitto_connect_async = ::mosquitto_connect_async;
    library.mosquitto_loop = ::mosquitto_loop;
    library.mosquitto_want_write = ::mosquitto_want_write;
    library.mosquitto_subscribe = ::mosquitto_subscribe;
    library.mosquitto_publish = ::mosquitto_publish;
    library.mosquitto_disconnect = ::mosquitto_disconnect;
    return library;
}

const MosquittoLibrary& mosquittoLibrary() {
    // Built at the first call and shared from then on; the file name is ignored.
    static const MosquittoLibrary library = loadMosquittoLibrary({});
    return library;
}

}  // namespace tolvek
