#include <dlfcn.h>

#include "broker/broker_failure.h"
#include "broker/mosquitto_library.h"

namespace tolvek {
namespace {

// Debian's libmosquitto1.
constexpr const char* kLibraryFile = "libmosquitto.so.1";

// The loader's text for the call that just failed (dlerror), in the failure that names it.
[[noreturn]] void fail(const std::string& fileName, const char* call) {
    const char* text = dlerror();
    throw BrokerFailure("Cannot load the MQTT library " + fileName + " (" + call + ": " +
                            (text != nullptr ? text : "no reason given") + ")",
                        call);
}

// `function` set to the library's symbol `name`.
template <typename Function>
void bind(void* module, const std::string& fileName, const char* name, Function& function) {
    dlerror();  // a null symbol is a failure only when dlerror says so
    void* const symbol = dlsym(module, name);
    if (symbol == nullptr) {
        fail(fileName, "dlsym");
    }
    function = reinterpret_cast<Function>(symbol);
}

}  // namespace

MosquittoLibrary loadMosquittoLibrary(const std::string& fileName) {
    // Resolved at once, so that a missing function fails here rather than at its first call;
    // local, so that none of its symbols stand in for another library's.
    void* const module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        fail(fileName, "dlopen");
    }
    MosquittoLibrary library;
    library.module = std::shared_ptr<void>(module, [](void* opened) { dlclose(opened); });
    const auto bindTo = [&](const char* name, auto& function) {
        bind(module, fileName, name, function);
    };
    bindTo("mosquitto_lib_init", library.mosquitto_lib_init);
    bindTo("mosquitto_lib_cleanup", library.mosquitto_lib_cleanup);
    bindTo("mosquitto_strerror", library.mosquitto_strerror);
    bindTo("mosquitto_connack_string", library.mosquitto_connack_string);
    bindTo("mosquitto_new", library.mosquitto_new);
    bindTo("mosquitto_destroy", library.mosquitto_destroy);
    bindTo("mosquitto_int_option", library.mosquitto_int_option);
    bindTo("mosquitto_threaded_set", library.mosquitto_threaded_set);
    bindTo("mosquitto_username_pw_set", library.mosquitto_username_pw_set);
    bindTo("mosquitto_will_set", library.mosquitto_will_set);
    bindTo("mosquitto_tls_set", library.mosquitto_tls_set);
    bindTo("mosquitto_connect_callback_set", library.mosquitto_connect_callback_set);
    bindTo("mosquitto_publish_callback_set", library.mosquitto_publish_callback_set);
    bindTo("mosquitto_message_callback_set", library.mosquitto_message_callback_set);
    bindTo("mosquitto_connect_async", library.mosquitto_connect_async);
    bindTo("mosquitto_loop", library.mosquitto_loop);
    bindTo("mosquitto_want_write", library.mosquitto_want_write);
    bindTo("mosquitto_subscribe", library.mosquitto_subscribe);
    bindTo("mosquitto_publish", library.mosquitto_publish);
    bindTo("mosquitto_disconnect", library.mosquitto_disconnect);
    return library;
}

const MosquittoLibrary& mosquittoLibrary() {
    static const MosquittoLibrary library = loadMosquittoLibrary(kLibraryFile);
    return library;
}

}  // namespace tolvek
