#pragma once
// The libmosquitto functions the MQTT publisher calls, as one table typed from mosquitto.h.
// On Linux the library is loaded only when a broker session first needs it, so that a start
// without --mqtt maps neither it nor the TLS and resolver libraries it brings; the Windows
// build fills the table with the functions linked into the program.
//
// mosquittoLibrary():      the process's table, loaded at the first call (thread-safe) and kept
//                          while the program lives; a BrokerFailure naming dlopen or dlsym,
//                          with the loader's text, when the library cannot be loaded (a later
//                          call tries again)
// loadMosquittoLibrary():  a table from the library file `fileName`, loaded as long as a copy
//                          of the table lives; a BrokerFailure as above. The Windows build's
//                          library is in the program: the name is not used there.

#include <mosquitto.h>

#include <memory>
#include <string>

namespace tolvek {

struct MosquittoLibrary {
    decltype(&::mosquitto_lib_init) mosquitto_lib_init = nullptr;
    decltype(&::mosquitto_lib_cleanup) mosquitto_lib_cleanup = nullptr;
    decltype(&::mosquitto_strerror) mosquitto_strerror = nullptr;
    decltype(&::mosquitto_connack_string) mosquitto_connack_string = nullptr;
    decltype(&::mosquitto_new) mosquitto_new = nullptr;
    decltype(&::mosquitto_destroy) mosquitto_destroy = nullptr;
    decltype(&::mosquitto_int_option) mosquitto_int_option = nullptr;
    decltype(&::mosquitto_threaded_set) mosquitto_threaded_set = nullptr;
    decltype(&::mosquitto_username_pw_set) mosquitto_username_pw_set = nullptr;
    decltype(&::mosquitto_will_set) mosquitto_will_set = nullptr;
    decltype(&::mosquitto_tls_set) mosquitto_tls_set = nullptr;
    decltype(&::mosquitto_connect_callback_set) mosquitto_connect_callback_set = nullptr;
    decltype(&::mosquitto_publish_callback_set) mosquitto_publish_callback_set = nullptr;
    decltype(&::mosquitto_message_callback_set) mosquitto_message_callback_set = nullptr;
    decltype(&::mosquitto_connect_async) mosquitto_connect_async = nullptr;
    decltype(&::mosquitto_loop) mosquitto_loop = nullptr;
    decltype(&::mosquitto_want_write) mosquitto_want_write = nullptr;
    decltype(&::mosquitto_subscribe) mosquitto_subscribe = nullptr;
    decltype(&::mosquitto_publish) mosquitto_publish = nullptr;
    decltype(&::mosquitto_disconnect) mosquitto_disconnect = nullptr;

    // Keeps a loaded library in memory; empty where the library is linked in.
    std::shared_ptr<void> module;
};

const MosquittoLibrary& mosquittoLibrary();
MosquittoLibrary loadMosquittoLibrary(const std::string& fileName);

}  // namespace tolvek
