#pragma once

#include <curl/curl.h>

namespace bf {

// libcurl, opened on first use instead of at the program's start. libcurl brings some thirty
// libraries of its own (TLS, Kerberos, LDAP, SSH, IDN ...); loaded with the program, each of them
// lengthens the dynamic loader's symbol lookups before the first frame, though the account
// service is reached only later. Opened with RTLD_LOCAL, they also stay out of the program's own
// symbol scope. The functions keep libcurl's names without the "curl_" prefix.
struct CurlLibrary {
    // The library, opened on the first call (thread-safe). Throws std::runtime_error when it
    // cannot be opened or lacks a function.
    static const CurlLibrary& Get();

    decltype(&::curl_global_init) global_init;
    decltype(&::curl_version_info) version_info;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_multi_init) multi_init;
    decltype(&::curl_multi_setopt) multi_setopt;
    decltype(&::curl_multi_add_handle) multi_add_handle;
    decltype(&::curl_multi_remove_handle) multi_remove_handle;
    decltype(&::curl_multi_perform) multi_perform;
    decltype(&::curl_multi_poll) multi_poll;
    decltype(&::curl_multi_wakeup) multi_wakeup;
    decltype(&::curl_multi_info_read) multi_info_read;
    decltype(&::curl_multi_cleanup) multi_cleanup;
    decltype(&::curl_share_init) share_init;
    decltype(&::curl_share_setopt) share_setopt;
    decltype(&::curl_share_cleanup) share_cleanup;
};

// Shorthand for CurlLibrary::Get().
inline const CurlLibrary& Curl() {
    return CurlLibrary::Get();
}

} // namespace bf
