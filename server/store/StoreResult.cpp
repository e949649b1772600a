/*
 * Maps each StoreError to a string literal, so the returned pointer stays valid and needs no
 * freeing.
 */
#include "server/store/StoreResult.h"

namespace bfs {

const char* StoreErrorName(StoreError error) {
    switch (error) {
    case StoreError::None:
        return "none";
    case StoreError::NotFound:
        return "not found";
    case StoreError::EmailTaken:
        return "e-mail address taken";
    case StoreError::UsernameTaken:
        return "user name taken";
    case StoreError::IdentityTaken:
        return "identity taken";
    case StoreError::Conflict:
        return "conflict";
    case StoreError::Unavailable:
        return "unavailable";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about an unhandled one.
    return "unknown";
}

} // namespace bfs
