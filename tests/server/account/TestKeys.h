#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace bfs::test {

// A provider's signing keys made for one test run (one P-256, one RSA) with their JWKS file, so that
// tests sign identity tokens the service checks as a real provider's.
class TestKeys {
public:
    // Writes the files into `folder`.
    explicit TestKeys(const std::filesystem::path& folder);
    ~TestKeys();
    TestKeys(const TestKeys&) = delete;
    TestKeys& operator=(const TestKeys&) = delete;

    std::string jwksFile;

    // A signed token: "ES256" with the P-256 key (kid "ec-1"), "RS256" with the RSA key (kid
    // "rsa-1"); `header` entries replace the default ones.
    std::string Sign(const std::string& alg, const nlohmann::json& claims,
                     const nlohmann::json& header = {}) const;

    // A token of the given header and claims texts (any bytes) signed with the key of `alg`.
    std::string SignText(const std::string& alg, const std::string& header, const std::string& claims) const;

    // A token whose "alg" is "none" and whose signature is empty.
    static std::string Unsigned(const nlohmann::json& claims);

    // base64url without padding.
    static std::string Base64Url(const std::string& bytes);

private:
    void* ecKey_ = nullptr;
    void* rsaKey_ = nullptr;
};

} // namespace bfs::test
