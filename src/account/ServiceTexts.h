#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace bf {

struct ServicesEventArgs;

// The account service's own texts (its refusals), shown to the player in the player's language.
// The service writes them in English; the client's catalogues hold their translations, so a text
// is translated where it is shown, after any choice made on its English words.
class ServiceTexts {
public:
    // The text in the player's language: its translation when the catalogues hold it, with a
    // number in it (a wait in seconds) put back into the translated sentence; else as it came.
    static std::string Translate(std::string_view english);

    // What a failed request tells the player: the service's refusal in the player's language, or,
    // when the service refused nothing (no answer, an unreadable one), the English `otherwise`
    // translated. The client's own descriptions of a failed exchange are for the log only.
    static std::string RefusalOr(const ServicesEventArgs& e, const char* otherwise);

    // Every text the client knows the service to send, a number in it written as {seconds}.
    static const std::vector<const char*>& Known();
};

} // namespace bf
