#pragma once

#include "BuildConfig.h"
#include "platform/Translation.h"

#include <filesystem>
#include <string>

namespace bf::test {

// The build folder's catalogues, which every test program's build makes first.
inline std::filesystem::path BuiltCatalogues() {
    return std::filesystem::path(build::BuildDirectory) / "locale";
}

// Shows the client's texts in a language for the life of the object, then as before (English).
class LanguageForTest {
public:
    explicit LanguageForTest(const std::string& language) { Translation::Use(BuiltCatalogues(), language); }
    ~LanguageForTest() { Translation::ResetForTests(); }
    LanguageForTest(const LanguageForTest&) = delete;
    LanguageForTest& operator=(const LanguageForTest&) = delete;
};

} // namespace bf::test
