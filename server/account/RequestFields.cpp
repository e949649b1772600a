#include "server/account/RequestFields.h"

#include "server/account/Refusal.h"

namespace bfs {

RequestFields::RequestFields(std::multimap<std::string, std::string> fields) : fields_(std::move(fields)) {}

bool RequestFields::IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t point = 0;
        char32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, point = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, point = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, point = lead & 0x07, smallest = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            point = (point << 6) | (next & 0x3F);
        }
        if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

void RequestFields::Check(const std::string& value, std::size_t maxBytes, std::string_view label) {
    if (value.size() > maxBytes) {
        throw Refusal("The " + std::string(label) + " is too long.");
    }
    if (!IsValidUtf8(value) || value.find('\0') != std::string::npos) {
        throw Refusal("The " + std::string(label) + " is not valid text.");
    }
}

std::string RequestFields::Required(std::string_view name, std::size_t maxBytes,
                                    std::string_view label) const {
    auto value = Optional(name, maxBytes, label);
    if (!value) {
        throw Refusal(std::string(MissingText));
    }
    return std::move(*value);
}

std::optional<std::string> RequestFields::Optional(std::string_view name, std::size_t maxBytes,
                                                   std::string_view label) const {
    // A field sent twice counts by its first value, as the client sends each field once.
    const auto found = fields_.find(std::string(name));
    if (found == fields_.end() || found->second.empty()) {
        return std::nullopt;
    }
    Check(found->second, maxBytes, label);
    return found->second;
}

} // namespace bfs
