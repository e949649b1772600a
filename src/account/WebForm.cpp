/*
 * Collects the fields of a form post and turns them into its body. Both ways of adding a field end
 * in Put, which keeps names unique; Encode then joins the escaped pairs in that order, while
 * Secrets hands out the values to be masked.
 */
#include "account/WebForm.h"

#include "common/HexDigits.h"

#include <algorithm>

namespace bf {

void WebForm::AddField(std::string_view name, const std::optional<std::string>& value) {
    Put(name, value, false);
}

void WebForm::AddSecretField(std::string_view name, const std::optional<std::string>& value) {
    Put(name, value, true);
}

void WebForm::Put(std::string_view name, const std::optional<std::string>& value, bool secret) {
    const auto existing =
        std::find_if(fields_.begin(), fields_.end(), [&](const Field& field) { return field.name == name; });
    if (existing != fields_.end()) {
        existing->value = value.value_or("");
        // Once secret, a field stays secret, even if AddField later replaces its value.
        existing->secret = existing->secret || secret;
        return;
    }
    fields_.push_back(Field{std::string(name), value.value_or(""), secret});
}

std::vector<std::string> WebForm::Secrets() const {
    std::vector<std::string> secrets;
    for (const auto& field : fields_) {
        // Empty values are left out, as they offer no text to mask.
        if (field.secret && !field.value.empty()) {
            secrets.push_back(field.value);
        }
    }
    return secrets;
}

std::string WebForm::Encode() const {
    std::string body;
    for (const auto& field : fields_) {
        // Every pair adds at least "=", so an empty body means the first pair.
        if (!body.empty()) {
            body += '&';
        }
        body += EncodeComponent(field.name);
        body += '=';
        body += EncodeComponent(field.value);
    }
    return body;
}

std::string WebForm::EncodeComponent(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so bytes above 127 do not turn negative: "é" in UTF-8 becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                          (byte >= '0' && byte <= '9') || byte == '*' || byte == '-' || byte == '.' ||
                          byte == '_';
        if (kept) {
            encoded += c;
        } else if (byte == ' ') {
            encoded += '+';
        } else {
            HexDigits::AppendPercentEscape(encoded, byte);
        }
    }
    return encoded;
}

} // namespace bf
