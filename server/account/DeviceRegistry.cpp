#include "server/account/DeviceRegistry.h"

#include "common/FormUrlCodec.h"
#include "server/account/Refusal.h"
#include "server/account/RequestFields.h"
#include "server/account/SessionKeeper.h"

namespace bfs {

using nlohmann::json;

namespace {

constexpr std::size_t MaxIdentifierBytes = 128;
constexpr std::size_t MaxVersionBytes = 32;
constexpr std::size_t MaxValueBytes = 64;

// The next dotted part of a version as a number, and the rest after its dot.
unsigned long long NextPart(std::string_view& version) {
    // Stays 0 when the part does not start with a digit or the text is already empty, which is how
    // missing parts come to count as 0.
    unsigned long long value = 0;
    std::size_t i = 0;
    while (i < version.size() && version[i] >= '0' && version[i] <= '9') {
        // The cap keeps long digit runs from overflowing: the value is at most a billion before
        // each step, so ten times it plus a digit fits easily. Two parts that both reach the cap
        // compare as equal.
        value = std::min<unsigned long long>(value * 10 + static_cast<unsigned>(version[i] - '0'),
                                             1'000'000'000ULL);
        ++i;
    }
    // Whatever follows the digits is skipped up to the next dot: "0-beta.3" gives 0 and leaves
    // "3". Without a dot the rest becomes empty, which lets the loop in CompareVersions end.
    const auto dot = version.find('.');
    version = dot == std::string_view::npos ? std::string_view() : version.substr(dot + 1);
    return value;
}

std::string TooManyText(std::chrono::seconds wait) {
    return "Too many device registrations. Try again in " + std::to_string(wait.count()) + " seconds.";
}

} // namespace

DeviceRegistry::DeviceRegistry(Store& store, const AccountSettings& settings)
    : store_(store), settings_(settings),
      addressBudget_(settings.deviceAddressBudget, settings.attempts, "device address"),
      identifierBudget_(settings.deviceIdentifierBudget, settings.attempts, "device identifier") {}

const std::vector<std::string_view>& DeviceRegistry::StoredFieldNames() {
    // Which devices, systems and screens play the game: what support and the screen layouts need.
    // The rest a device reports (its name, its owner's name, graphics and processor details) is read
    // by no one, so it is not kept.
    static const std::vector<std::string_view> names = {
        "deviceModel", "operatingSystem", "release_operating_system", "screen_width", "screen_height"};
    return names;
}

int DeviceRegistry::CompareVersions(std::string_view a, std::string_view b) {
    // Runs until both texts are used up, so a longer version still counts against a shorter one:
    // for "1.2" and "1.2.1" the pairs are 1 and 1, 2 and 2, then 0 and 1, which gives -1.
    while (!a.empty() || !b.empty()) {
        const auto left = NextPart(a);
        const auto right = NextPart(b);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return 0;
}

json DeviceRegistry::ReleaseManager(std::string_view version) const {
    // Only a version strictly below the minimum is outdated: with a minimum of "1.2", "1.1.9" must
    // update and "1.2.0" need not. An empty version reads as 0.
    const bool outdated = !settings_.minimumClientVersion.empty() &&
                          CompareVersions(version, settings_.minimumClientVersion) < 0;
    // The client keeps the address as sent and decodes it as form-URL text when it opens it.
    return json{{"update_required", outdated},
                {"update_url", outdated ? bf::FormUrlCodec::Encode(settings_.updateUrl) : std::string()}};
}

json DeviceRegistry::Register(const RequestFields& fields, const Caller& caller) {
    std::string version;
    try {
        version = fields.Optional("game_version", MaxVersionBytes, "version").value_or("");
    } catch (const Refusal&) {
        // An unreadable version is below every minimum.
    }
    auto reply = Accepted();
    reply["release_manager"] = ReleaseManager(version);
    try {
        const auto identifier =
            fields.Required("deviceUniqueIdentifier", MaxIdentifierBytes, "device identifier");
        // Anyone may register without signing in, so each address and each identifier has a
        // budget: a flood of made-up devices cannot fill the disk.
        if (const auto wait = addressBudget_.Take(caller.address, caller.steadyNow)) {
            throw Refusal(TooManyText(*wait));
        }
        if (const auto wait = identifierBudget_.Take(identifier, caller.steadyNow)) {
            throw Refusal(TooManyText(*wait));
        }
        auto details = json::object();
        for (const auto name : StoredFieldNames()) {
            if (auto value = fields.Optional(name, MaxValueBytes, "device description")) {
                details[std::string(name)] = std::move(*value);
            }
        }
        const auto device = store_.RegisterDevice(identifier, version, details.dump(), caller.now);
        ThrowIfUnavailable(device.Error());
        if (!device) {
            throw Refusal("The device could not be registered.");
        }
        reply["device_id"] = device->id;
    } catch (const Refusal& refusal) {
        reply["hasError"] = true;
        reply["error"] = refusal.what();
    }
    return reply;
}

} // namespace bfs
