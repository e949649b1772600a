#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// The text fields of one form post, in the order the caller added them. A field marked secret
// (a password, a token, a session string) is sent like any other but its value is masked wherever
// it would otherwise reach a log line.
class WebForm {
public:
    struct Field {
        std::string name;
        std::string value;
        bool secret = false;
    };

    // Adds a field at the end; adding a name again replaces its value and keeps its place. An
    // absent value is sent as empty text.
    void AddField(std::string_view name, const std::optional<std::string>& value);

    // Adds a field whose value must never appear in a log line.
    void AddSecretField(std::string_view name, const std::optional<std::string>& value);

    // The fields in wire order.
    const std::vector<Field>& Fields() const { return fields_; }

    // The values of the secret fields.
    std::vector<std::string> Secrets() const;

    // The body as application/x-www-form-urlencoded: name=value pairs joined by "&".
    std::string Encode() const;

    // One text in the form encoding: UTF-8 bytes, ASCII letters, digits and "*-._" kept, space as
    // "+", every other byte as "%" and two uppercase hexadecimal digits.
    static std::string EncodeComponent(std::string_view text);

private:
    void Put(std::string_view name, const std::optional<std::string>& value, bool secret);

    std::vector<Field> fields_;
};

} // namespace bf
