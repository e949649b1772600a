/*
 * Loads libcurl through the dynamic loader and fills a table of function pointers to call it by.
 * Get builds the table by running Open, which opens the library and then binds one symbol after
 * another. The first failure throws, so a caller sees either a complete table or an exception.
 */
#include "account/CurlLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace bf {

namespace {

// The soname of the libcurl the program was built against (its ABI has stayed 4 since 2006).
constexpr const char* LibraryName = "libcurl.so.4";

// Function is deduced from the table member, so the untyped address from dlsym takes the type
// libcurl's header declares. Nothing checks that the name belongs to that member; the two must be
// kept in step by hand.
template <typename Function> void Bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string(LibraryName) + " has no " + name);
    }
}

CurlLibrary Open() {
    // Kept open for the rest of the run: transfers and the network thread use it until the end.
    void* library = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // Read once into a variable, because dlerror clears the message it returns; it may also be
        // null, which std::string cannot take.
        const char* error = dlerror();
        throw std::runtime_error(std::string("cannot open ") + LibraryName + ": " +
                                 (error != nullptr ? error : "unknown error"));
    }
    CurlLibrary curl{};
    Bind(library, "curl_global_init", curl.global_init);
    Bind(library, "curl_version_info", curl.version_info);
    Bind(library, "curl_easy_init", curl.easy_init);
    Bind(library, "curl_easy_setopt", curl.easy_setopt);
    Bind(library, "curl_easy_getinfo", curl.easy_getinfo);
    Bind(library, "curl_easy_strerror", curl.easy_strerror);
    Bind(library, "curl_easy_cleanup", curl.easy_cleanup);
    Bind(library, "curl_slist_append", curl.slist_append);
    Bind(library, "curl_slist_free_all", curl.slist_free_all);
    Bind(library, "curl_multi_init", curl.multi_init);
    Bind(library, "curl_multi_setopt", curl.multi_setopt);
    Bind(library, "curl_multi_add_handle", curl.multi_add_handle);
    Bind(library, "curl_multi_remove_handle", curl.multi_remove_handle);
    Bind(library, "curl_multi_perform", curl.multi_perform);
    Bind(library, "curl_multi_poll", curl.multi_poll);
    Bind(library, "curl_multi_wakeup", curl.multi_wakeup);
    Bind(library, "curl_multi_info_read", curl.multi_info_read);
    Bind(library, "curl_multi_cleanup", curl.multi_cleanup);
    Bind(library, "curl_share_init", curl.share_init);
    Bind(library, "curl_share_setopt", curl.share_setopt);
    Bind(library, "curl_share_cleanup", curl.share_cleanup);
    return curl;
}

} // namespace

// If Open throws, the static stays uninitialised and the next call tries again.
const CurlLibrary& CurlLibrary::Get() {
    static const CurlLibrary library = Open();
    return library;
}

} // namespace bf
