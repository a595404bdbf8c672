// The table of libmosquitto's functions loaded with the dynamic loader: Debian's library fills
// every entry with the function of that name, and a file that cannot be loaded, or that lacks
// the functions, fails naming the loader's call with the loader's own text.

#include <gtest/gtest.h>

#include <string>

#include "broker/broker_failure.h"
#include "broker/mosquitto_library.h"
#include "support/row_names.h"

namespace tolvek {
namespace {

// Each entry of the table is the function of its name, as this test's own link resolves it.
TEST(MosquittoLibrary, DebiansLibraryFillsEveryEntryWithTheFunctionOfItsName) {
    // Held by reference, so that the last check can compare addresses and show that a second call
    // gives the same table and not an equal copy.
    const MosquittoLibrary& library = mosquittoLibrary();
    // The generic parameters let one lambda compare functions of different types. The name serves
    // the failure message alone; what is checked is that the loaded pointer is not null and equals
    // the linked one. They can be equal because the loader keeps one copy of a library already in
    // the process.
    const auto same = [](const char* name, auto loaded, auto linked) {
        EXPECT_NE(loaded, nullptr) << name;
        EXPECT_EQ(loaded, linked) << name;
    };
    same("mosquitto_lib_init", library.mosquitto_lib_init, &::mosquitto_lib_init);
    same("mosquitto_lib_cleanup", library.mosquitto_lib_cleanup, &::mosquitto_lib_cleanup);
    same("mosquitto_strerror", library.mosquitto_strerror, &::mosquitto_strerror);
    same("mosquitto_connack_string", library.mosquitto_connack_string, &::mosquitto_connack_string);
    same("mosquitto_new", library.mosquitto_new, &::mosquitto_new);
    same("mosquitto_destroy", library.mosquitto_destroy, &::mosquitto_destroy);
    same("mosquitto_int_option", library.mosquitto_int_option, &::mosquitto_int_option);
    same("mosquitto_threaded_set", library.mosquitto_threaded_set, &::mosquitto_threaded_set);
    same("mosquitto_username_pw_set", library.mosquitto_username_pw_set,
         &::mosquitto_username_pw_set);
    same("mosquitto_will_set", library.mosquitto_will_set, &::mosquitto_will_set);
    same("mosquitto_tls_set", library.mosquitto_tls_set, &::mosquitto_tls_set);
    same("mosquitto_connect_callback_set", library.mosquitto_connect_callback_set,
         &::mosquitto_connect_callback_set);
    same("mosquitto_publish_callback_set", library.mosquitto_publish_callback_set,
         &::mosquitto_publish_callback_set);
    same("mosquitto_message_callback_set", library.mosquitto_message_callback_set,
         &::mosquitto_message_callback_set);
    same("mosquitto_connect_async", library.mosquitto_connect_async, &::mosquitto_connect_async);
    same("mosquitto_loop", library.mosquitto_loop, &::mosquitto_loop);
    same("mosquitto_want_write", library.mosquitto_want_write, &::mosquitto_want_write);
    same("mosquitto_subscribe", library.mosquitto_subscribe, &::mosquitto_subscribe);
    same("mosquitto_publish", library.mosquitto_publish, &::mosquitto_publish);
    same("mosquitto_disconnect", library.mosquitto_disconnect, &::mosquitto_disconnect);
    EXPECT_EQ(&mosquittoLibrary(), &library) << "loaded once";
}

// One file that fails to load: `call` is the loader's function expected to be named, and `name`
// becomes part of the test's name, so it holds letters only.
struct UnloadableRow {
    std::string name;
    std::string file;
    std::string call;
    std::string loaderSays;  // part of dlerror()'s text
};

class UnloadableLibrary : public testing::TestWithParam<UnloadableRow> {};

TEST_P(UnloadableLibrary, FailsNamingTheLoadersCallWithItsText) {
    const UnloadableRow& row = GetParam();
    try {
        // Loads the row's file directly and leaves the table that mosquittoLibrary() shares out of
        // it.
        loadMosquittoLibrary(row.file);
        FAIL() << row.file << " loaded";
    } catch (const BrokerFailure& failure) {
        EXPECT_EQ(failure.call(), row.call);
        EXPECT_EQ(failure.kindName(), "EBrokerError");
        // For libc.so.6 this is "Cannot load the MQTT library libc.so.6 (dlsym: ". The message
        // must begin with it, hold the loader's text somewhere and end with the closing
        // parenthesis.
        const std::string opening =
            "Cannot load the MQTT library " + row.file + " (" + row.call + ": ";
        EXPECT_EQ(failure.message().substr(0, opening.size()), opening) << failure.message();
        EXPECT_NE(failure.message().find(row.loaderSays), std::string::npos) << failure.message();
        EXPECT_EQ(failure.message().back(), ')') << failure.message();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, UnloadableLibrary,
    testing::Values(
        UnloadableRow{"MissingFile", "libtolvek-no-such-mosquitto.so.1", "dlopen",
                      "libtolvek-no-such-mosquitto.so.1: cannot open shared object file"},
        UnloadableRow{"LibraryWithoutTheFunctions", "libc.so.6", "dlsym",
                      "undefined symbol: mosquitto_lib_init"}),
    test::RowName());

}  // namespace
}  // namespace tolvek
