#include "server/cluster/ClusterNode.h"

#include "common/FormUrlCodec.h"
#include "common/ProtocolFields.h"

#include <charconv>
#include <random>

namespace bfs {

namespace {

// Control bodies on a seat's link, beside the protocol lines (which never start with a control
// character).
constexpr std::string_view SeatGone = "\x01GONE";   // up: the player's connection is gone
constexpr std::string_view SeatClose = "\x01CLOSE"; // down: close the player's connection
constexpr std::string_view SeatEnd = "\x01END ";    // down: the match is over; the points follow

std::string NewInstanceId() {
    std::random_device random;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 12; ++i) {
        id += "0123456789abcdef"[digit(random)];
    }
    return id;
}

template <typename Number> std::optional<Number> ReadNumber(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> Cut(std::string_view text, char separator, std::size_t most) {
    std::vector<std::string_view> parts;
    while (parts.size() + 1 < most) {
        const auto at = text.find(separator);
        if (at == std::string_view::npos) {
            break;
        }
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + 1);
    }
    parts.push_back(text);
    return parts;
}

} // namespace

ClusterNode::ClusterNode(Options options, GameCoordinator& coordinator, const GameClock& clock,
                         std::function<void(std::function<void()>)> post,
                         std::function<void(std::string_view)> log)
    : options_(std::move(options)), coordinator_(coordinator), clock_(clock), post_(std::move(post)),
      log_(std::move(log)), me_(NewInstanceId()), decider_({.queue = options_.queue}) {
    std::string servers;
    for (const auto& server : options_.natsServers) {
        // A user and password in an address ("nats://user:secret@host:4222") stay out of the log.
        const auto scheme = server.find("://");
        const auto at = server.rfind('@');
        const auto shown = scheme != std::string::npos && at != std::string::npos && at > scheme
                               ? server.substr(0, scheme + 3) + "***@" + server.substr(at + 1)
                               : server;
        servers += (servers.empty() ? "" : ",") + shown;
    }
    Log("instance " + me_ + " on the bus " + servers);
    lease_ = std::make_unique<DeciderLease>(options_.leaseStore,
                                            [this](std::string_view line) { Log(std::string(line)); });
    bus_ = std::make_unique<NatsBus>(
        NatsBus::Options{options_.natsServers, "brinefleet-" + me_,
                         [this](std::string_view line) { Log(std::string(line)); }});
    // Each message is copied and handled on the coordinator's thread, in the order it came.
    const auto handle = [this, post = post_](std::string_view subject, std::string_view data) {
        post([this, subject = std::string(subject), data = std::string(data)] { Received(subject, data); });
    };
    bus_->Subscribe("bf.hb", handle);
    bus_->Subscribe("bf.offer", handle);
    bus_->Subscribe("bf.i." + me_ + ".>", handle);
}

ClusterNode::~ClusterNode() = default;

void ClusterNode::Control(const std::string& instance, const std::string& line) {
    bus_->Publish("bf.i." + instance + ".c", line);
}

// ---- pairing ------------------------------------------------------------------------------------

void ClusterNode::PublishOffer(ConnectionId searcher, const Offered& offered, GameTime now) {
    bus_->Publish("bf.offer", "O " + me_ + " " + std::to_string(searcher) + " " +
                                  std::to_string(offered.offer) + " " + std::to_string(offered.points) + " " +
                                  std::to_string((now - offered.since).count()));
}

void ClusterNode::Offer(ConnectionId searcher, const PlayerAccount& account, GameTime since) {
    const Offered offered{account.points, since, nextOffer_++};
    offered_[searcher] = offered;
    PublishOffer(searcher, offered, clock_.Now());
}

void ClusterNode::Withdraw(ConnectionId searcher) {
    if (offered_.erase(searcher) != 0) {
        bus_->Publish("bf.offer", "W " + me_ + " " + std::to_string(searcher));
    }
}

void ClusterNode::OnOffer(std::string_view data, GameTime now) {
    const auto fields = bf::ProtocolFields::Split(data);
    if (fields.size() == 6 && fields[0] == "O") {
        const auto ticket = ReadNumber<std::uint64_t>(fields[2]);
        const auto offer = ReadNumber<std::uint64_t>(fields[3]);
        const auto points = ReadNumber<int>(fields[4]);
        const auto waited = ReadNumber<long long>(fields[5]);
        if (ticket && offer && points && waited) {
            decider_.Offer({std::string(fields[1]), *ticket, *offer, *points, GameTime(*waited)}, now);
        }
    } else if (fields.size() == 3 && fields[0] == "W") {
        if (const auto ticket = ReadNumber<std::uint64_t>(fields[2])) {
            decider_.Withdraw(std::string(fields[1]), *ticket);
        }
    } else if (fields.size() == 4 && fields[0] == "S" && fields[1] != me_) {
        const auto account = ReadNumber<std::int64_t>(fields[3]);
        // A new sign-in replaces an older connection of the same account, as on one instance: a
        // seat still played through another instance (which may not have noticed the loss yet) is
        // given up and held.
        if (const auto seat = account ? coordinator_.RemoteSeatOf(*account) : std::nullopt) {
            coordinator_.Disconnect(*seat, "replaced by a newer sign-in on another instance");
            coordinator_.Closed(*seat, now);
        }
        if (account && coordinator_.HoldsSeat(*account)) {
            Control(std::string(fields[1]), "HELD " + me_ + " " + std::string(fields[2]));
        }
    }
}

// ---- a seat taken back on another instance ---------------------------------------------------------

void ClusterNode::Seek(ConnectionId player, const PlayerAccount& account) {
    seeks_[player] = clock_.Now() + options_.seekLimit;
    bus_->Publish("bf.offer", "S " + me_ + " " + std::to_string(player) + " " + std::to_string(account.id));
}

// RESUME relay connection account points avatar username email: the player whose seat is held
// here signed in there; the seat becomes a remote seat relayed by that instance.
void ClusterNode::OnResume(const std::vector<std::string_view>& fields, GameTime now) {
    const std::string relay(fields[1]);
    const auto connection = std::string(fields[2]);
    const auto id = ReadNumber<std::int64_t>(fields[3]);
    const auto points = ReadNumber<int>(fields[4]);
    const auto avatar = ReadNumber<int>(fields[5]);
    if (!id || !points || !avatar || !coordinator_.HoldsSeat(*id)) {
        Control(relay, "NOSEAT " + connection);
        return;
    }
    PlayerAccount account{
        *id,  bf::FormUrlCodec::Decode(fields[7]), bf::FormUrlCodec::Decode(fields[6]), *avatar, *points,
        false};
    const auto match = std::to_string(nextMatch_++);
    // Named to the relay before the first line for it, on the same subscription: it arrives first.
    Control(relay, "RESUMED " + me_ + " " + match + " 1 " + connection);
    const auto seat = coordinator_.AdoptRemote(account, now);
    remote_.insert_or_assign(
        seat, RemoteSeat{relay, match, 1, "bf.i." + relay + ".d." + me_ + "." + match + ".1", {}, {}});
    remoteByKey_[match + ".1"] = seat;
    lastHeard_.try_emplace(relay, now);
    coordinator_.ResumeRemote(seat, now);
    Log("match " + match + ": a held seat taken back through " + relay);
}

// RESUMED host match seat connection.
void ClusterNode::OnResumed(const std::vector<std::string_view>& fields, GameTime now) {
    const auto connection = ReadNumber<ConnectionId>(fields[4]);
    if (!connection) {
        return;
    }
    const auto found = resuming_.find(*connection);
    if (found == resuming_.end()) {
        return;
    }
    resuming_.erase(found);
    const std::string host(fields[1]);
    const std::string match(fields[2]);
    const std::string seat(fields[3]);
    RelayedSeat relayed{host, match, 1, "bf.i." + host + ".u." + match + "." + seat, {}, now, true, {}};
    relayedByKey_[host + "." + match + "." + seat] = *connection;
    relayed_.insert_or_assign(*connection, std::move(relayed));
}

// ASSIGN inst0 ticket0 inst1 ticket1, to inst0, which hosts the match.
void ClusterNode::Assign(const std::vector<std::string_view>& fields, GameTime now) {
    const auto first = ReadNumber<ConnectionId>(fields[2]);
    const auto second = ReadNumber<ConnectionId>(fields[4]);
    if (fields[1] != me_ || !first || !second) {
        return;
    }
    const std::string other(fields[3]);
    if (other == me_) {
        const bool a = coordinator_.Reserve(*first).has_value();
        const bool b = coordinator_.Reserve(*second).has_value();
        if (!a || !b || !coordinator_.StartReserved(*first, *second, now)) {
            coordinator_.Unreserve(*first, now);
            coordinator_.Unreserve(*second, now);
        }
        return;
    }
    if (!coordinator_.Reserve(*first)) {
        Control(other, "REOFFER " + std::to_string(*second));
        return;
    }
    const auto match = std::to_string(nextMatch_++);
    claims_[match] = {*first, other, now + options_.claimLimit};
    lastHeard_.try_emplace(other, now);
    Control(other, "CLAIM " + me_ + " " + match + " " + std::to_string(*second) + " 1");
}

// CLAIM host match ticket seat: the host asks whether the searcher is still here and searching.
void ClusterNode::OnClaim(const std::vector<std::string_view>& fields, GameTime now) {
    const std::string host(fields[1]);
    const std::string match(fields[2]);
    const auto ticket = ReadNumber<ConnectionId>(fields[3]);
    const auto seat = ReadNumber<int>(fields[4]);
    if (!ticket || !seat) {
        return;
    }
    const auto account = coordinator_.Reserve(*ticket);
    if (!account) {
        Control(host, "REFUSED " + match);
        return;
    }
    coordinator_.BeginRelay(*ticket);
    const auto seatWord = std::to_string(*seat);
    RelayedSeat relayed{host, match, *seat, "bf.i." + host + ".u." + match + "." + seatWord,
                        {},   now,   false, {}};
    relayedByKey_[host + "." + match + "." + seatWord] = *ticket;
    relayed_.insert_or_assign(*ticket, std::move(relayed));
    lastHeard_.try_emplace(host, now);
    Control(host, "CLAIMED " + me_ + " " + match + " " + std::to_string(account->id) + " " +
                      std::to_string(account->points) + " " + std::to_string(account->avatar) + " " +
                      bf::FormUrlCodec::Encode(account->username) + " " +
                      bf::FormUrlCodec::Encode(account->email));
}

// CLAIMED relay match account points avatar username email: the searcher is held for the match.
void ClusterNode::OnClaimed(const std::vector<std::string_view>& fields, GameTime now) {
    const std::string relay(fields[1]);
    const std::string match(fields[2]);
    const auto found = claims_.find(match);
    PlayerAccount account;
    const auto id = ReadNumber<std::int64_t>(fields[3]);
    const auto points = ReadNumber<int>(fields[4]);
    const auto avatar = ReadNumber<int>(fields[5]);
    if (found == claims_.end() || !id || !points || !avatar) {
        // Too late: this side gave up on the claim already, so the player searches again there.
        Control(relay, "RELEASE " + me_ + " " + match + " 1");
        return;
    }
    const auto mine = found->second.mine;
    claims_.erase(found);
    account.id = *id;
    account.points = *points;
    account.avatar = *avatar;
    account.username = bf::FormUrlCodec::Decode(fields[6]);
    account.email = bf::FormUrlCodec::Decode(fields[7]);
    const auto seat = coordinator_.AdoptRemote(account, now);
    remote_.insert_or_assign(
        seat, RemoteSeat{relay, match, 1, "bf.i." + relay + ".d." + me_ + "." + match + ".1", {}, {}});
    remoteByKey_[match + ".1"] = seat;
    if (!coordinator_.StartReserved(mine, seat, now)) {
        // The player here stopped searching or left meanwhile.
        coordinator_.Unreserve(mine, now);
        remoteByKey_.erase(match + ".1");
        remote_.erase(seat);
        coordinator_.Closed(seat, now);
        Control(relay, "RELEASE " + me_ + " " + match + " 1");
        return;
    }
    Log("match " + match + " hosted here with a seat on " + relay);
}

void ClusterNode::OnControl(std::string_view data, GameTime now) {
    const auto fields = bf::ProtocolFields::Split(data);
    const auto command = fields.front();
    if (command == "ASSIGN" && fields.size() == 5) {
        Assign(fields, now);
    } else if (command == "CLAIM" && fields.size() == 5) {
        OnClaim(fields, now);
    } else if (command == "CLAIMED" && fields.size() == 8) {
        OnClaimed(fields, now);
    } else if (command == "REFUSED" && fields.size() == 2) {
        if (const auto found = claims_.find(std::string(fields[1])); found != claims_.end()) {
            const auto mine = found->second.mine;
            claims_.erase(found);
            coordinator_.Unreserve(mine, now);
        }
    } else if (command == "REOFFER" && fields.size() == 2) {
        // The assignment this searcher was in failed on the other side: a new offer number lets
        // the decider take it at once.
        if (const auto ticket = ReadNumber<ConnectionId>(fields[1])) {
            if (const auto found = offered_.find(*ticket); found != offered_.end()) {
                found->second.offer = nextOffer_++;
                PublishOffer(*ticket, found->second, now);
            }
        }
    } else if (command == "HELD" && fields.size() == 3) {
        // A host holds the seat of the player who just signed in here.
        const auto connection = ReadNumber<ConnectionId>(fields[2]);
        if (!connection || seeks_.erase(*connection) == 0) {
            return;
        }
        if (const auto account = coordinator_.TakeSeeker(*connection)) {
            const std::string host(fields[1]);
            resuming_[*connection] = {host, account->points, now + options_.claimLimit};
            lastHeard_.try_emplace(host, now);
            Control(host, "RESUME " + me_ + " " + std::to_string(*connection) + " " +
                              std::to_string(account->id) + " " + std::to_string(account->points) + " " +
                              std::to_string(account->avatar) + " " +
                              bf::FormUrlCodec::Encode(account->username) + " " +
                              bf::FormUrlCodec::Encode(account->email));
        }
    } else if (command == "RESUME" && fields.size() == 8) {
        OnResume(fields, now);
    } else if (command == "RESUMED" && fields.size() == 5) {
        OnResumed(fields, now);
    } else if (command == "NOSEAT" && fields.size() == 2) {
        const auto connection = ReadNumber<ConnectionId>(fields[1]);
        if (const auto found = connection ? resuming_.find(*connection) : resuming_.end();
            found != resuming_.end()) {
            const auto points = found->second.points;
            resuming_.erase(found);
            coordinator_.EndRelay(*connection, points);
            coordinator_.SeekAnswered(*connection);
        }
    } else if (command == "RELEASE" && fields.size() == 4) {
        const auto key = std::string(fields[1]) + "." + std::string(fields[2]) + "." + std::string(fields[3]);
        if (const auto found = relayedByKey_.find(key); found != relayedByKey_.end()) {
            const auto player = found->second;
            relayedByKey_.erase(found);
            relayed_.erase(player);
            coordinator_.Unreserve(player, now);
        }
    }
}

// ---- relayed seats -------------------------------------------------------------------------------

void ClusterNode::Forward(ConnectionId player, std::string_view line) {
    if (const auto found = relayed_.find(player); found != relayed_.end() && !found->second.endedAt) {
        bus_->Publish(found->second.subject, found->second.link.Send(line, clock_.Now()));
    }
}

void ClusterNode::Gone(ConnectionId player) {
    if (const auto found = relayed_.find(player); found != relayed_.end() && !found->second.endedAt) {
        const auto now = clock_.Now();
        bus_->Publish(found->second.subject, found->second.link.Send(SeatGone, now));
        found->second.endedAt = now;
    }
}

void ClusterNode::SendRemote(ConnectionId seat, std::string_view line) {
    if (const auto found = remote_.find(seat); found != remote_.end() && !found->second.endedAt) {
        bus_->Publish(found->second.subject, found->second.link.Send(line, clock_.Now()));
    }
}

void ClusterNode::CloseRemote(ConnectionId seat) {
    const auto found = remote_.find(seat);
    if (found == remote_.end() || found->second.endedAt) {
        return;
    }
    const auto now = clock_.Now();
    bus_->Publish(found->second.subject, found->second.link.Send(SeatClose, now));
    found->second.endedAt = now;
    // The coordinator is in the middle of a call: the seat's end is told to it after that call.
    post_([this, seat] { coordinator_.Closed(seat, clock_.Now()); });
}

void ClusterNode::EndRemote(ConnectionId seat, int points) {
    const auto found = remote_.find(seat);
    if (found == remote_.end() || found->second.endedAt) {
        return;
    }
    const auto now = clock_.Now();
    bus_->Publish(found->second.subject,
                  found->second.link.Send(std::string(SeatEnd) + std::to_string(points), now));
    found->second.endedAt = now;
}

void ClusterNode::OnUp(std::string_view match, std::string_view seat, std::string_view data, GameTime now) {
    const auto key = remoteByKey_.find(std::string(match) + "." + std::string(seat));
    if (key == remoteByKey_.end()) {
        return;
    }
    const auto id = key->second;
    auto& remote = remote_.at(id);
    const auto bodies = remote.link.Receive(data);
    if (!bodies) {
        return;
    }
    for (const auto& body : *bodies) {
        if (remote.endedAt) {
            break;
        }
        if (body == SeatGone) {
            remote.endedAt = now;
            coordinator_.Closed(id, now);
        } else {
            coordinator_.Received(id, body, now);
        }
        if (!remote_.count(id)) {
            return;
        }
    }
}

void ClusterNode::OnDown(std::string_view key, std::string_view data, GameTime now) {
    const auto found = relayedByKey_.find(std::string(key));
    if (found == relayedByKey_.end()) {
        return;
    }
    const auto player = found->second;
    auto& relayed = relayed_.at(player);
    const auto bodies = relayed.link.Receive(data);
    if (!bodies) {
        return;
    }
    for (const auto& body : *bodies) {
        if (relayed.endedAt) {
            break;
        }
        relayed.started = true;
        if (body == SeatClose) {
            relayed.endedAt = now;
            coordinator_.Disconnect(player, "closed by the host of its match");
        } else if (body.starts_with(SeatEnd)) {
            relayed.endedAt = now;
            coordinator_.EndRelay(player,
                                  ReadNumber<int>(std::string_view(body).substr(SeatEnd.size())).value_or(0));
        } else {
            coordinator_.Deliver(player, body);
        }
    }
}

// ---- the bus -------------------------------------------------------------------------------------

void ClusterNode::Received(std::string_view subject, std::string_view data) {
    const auto now = clock_.Now();
    if (subject == "bf.hb") {
        if (data != me_) {
            lastHeard_[std::string(data)] = now;
        }
        return;
    }
    if (subject == "bf.offer") {
        OnOffer(data, now);
        return;
    }
    // bf.i.<me>.c, bf.i.<me>.u.<match>.<seat>, bf.i.<me>.d.<host>.<match>.<seat>
    const auto parts = Cut(subject, '.', 4);
    if (parts.size() != 4) {
        return;
    }
    const auto rest = parts[3];
    if (rest == "c") {
        OnControl(data, now);
    } else if (rest.starts_with("u.")) {
        const auto up = Cut(rest.substr(2), '.', 2);
        if (up.size() == 2) {
            OnUp(up[0], up[1], data, now);
        }
    } else if (rest.starts_with("d.")) {
        OnDown(rest.substr(2), data, now);
    }
}

bool ClusterNode::Silent(const std::string& instance, GameTime now) {
    const auto heard = lastHeard_.try_emplace(instance, now).first->second;
    return now - heard > options_.instanceSilence;
}

void ClusterNode::SendLinks(GameTime now) {
    for (auto& [id, remote] : remote_) {
        for (const auto& message : remote.link.Due(now)) {
            bus_->Publish(remote.subject, message);
        }
    }
    for (auto& [id, relayed] : relayed_) {
        for (const auto& message : relayed.link.Due(now)) {
            bus_->Publish(relayed.subject, message);
        }
    }
}

void ClusterNode::BuryTheGone(GameTime now) {
    // Remote seats whose instance is gone leave their matches, as a lost connection does.
    std::vector<ConnectionId> lost;
    for (auto& [id, remote] : remote_) {
        if (remote.endedAt ? (remote.link.Settled() || now - *remote.endedAt > options_.linkLinger)
                           : Silent(remote.relay, now) || remote.link.Broken()) {
            lost.push_back(id);
        }
    }
    for (const auto id : lost) {
        auto remote = std::move(remote_.at(id));
        remote_.erase(id);
        remoteByKey_.erase(remote.match + "." + std::to_string(remote.seat));
        if (!remote.endedAt) {
            Log("match " + remote.match + ": the instance of seat " + std::to_string(remote.seat) +
                " is gone");
            coordinator_.Closed(id, now);
        }
    }
    // Players here whose match's host is gone, or never started it, lose their connection: the
    // client's usual path for a lost match takes them back to the lobby.
    std::vector<ConnectionId> orphans;
    for (auto& [id, relayed] : relayed_) {
        if (relayed.endedAt ? (relayed.link.Settled() || now - *relayed.endedAt > options_.linkLinger)
                            : Silent(relayed.host, now) || relayed.link.Broken() ||
                                  (!relayed.started && now - relayed.claimedAt > options_.claimLimit * 2)) {
            orphans.push_back(id);
        }
    }
    for (const auto id : orphans) {
        auto relayed = std::move(relayed_.at(id));
        relayed_.erase(id);
        relayedByKey_.erase(relayed.host + "." + relayed.match + "." + std::to_string(relayed.seat));
        if (!relayed.endedAt) {
            Log("match " + relayed.match + " on " + relayed.host + " is lost: its host is gone");
            coordinator_.Disconnect(id, "the host of its match is gone");
        }
    }
    // Sign-ins nobody holds a seat for; players whose host never named the match taken back.
    for (auto seek = seeks_.begin(); seek != seeks_.end();) {
        if (now >= seek->second) {
            coordinator_.SeekAnswered(seek->first);
            seek = seeks_.erase(seek);
        } else {
            ++seek;
        }
    }
    for (auto resuming = resuming_.begin(); resuming != resuming_.end();) {
        if (now >= resuming->second.deadline) {
            coordinator_.Disconnect(resuming->first, "its match could not be taken back");
            resuming = resuming_.erase(resuming);
        } else {
            ++resuming;
        }
    }
    // Claims that were not answered in time give the searcher back to the queue.
    std::vector<std::string> late;
    for (const auto& [match, claim] : claims_) {
        if (now >= claim.deadline) {
            late.push_back(match);
        }
    }
    for (const auto& match : late) {
        const auto mine = claims_.at(match).mine;
        claims_.erase(match);
        coordinator_.Unreserve(mine, now);
    }
    std::vector<std::string> silent;
    for (const auto& [instance, heard] : lastHeard_) {
        if (now - heard > options_.instanceSilence) {
            silent.push_back(instance);
        }
    }
    for (const auto& instance : silent) {
        decider_.Forget(instance);
        bool related = false;
        for (const auto& [id, remote] : remote_) {
            related = related || remote.relay == instance;
        }
        for (const auto& [id, relayed] : relayed_) {
            related = related || relayed.host == instance;
        }
        if (!related) {
            lastHeard_.erase(instance);
        }
    }
}

void ClusterNode::Advance(GameTime now) {
    if (now >= nextBeat_) {
        nextBeat_ = now + options_.heartbeatInterval;
        bus_->Publish("bf.hb", me_);
        for (const auto& [searcher, offered] : offered_) {
            PublishOffer(searcher, offered, now);
        }
    }
    SendLinks(now);
    BuryTheGone(now);
    decider_.Expire(now);
    if (lease_->Held()) {
        for (const auto& assignment : decider_.Decide(now)) {
            const auto& [first, second] = assignment;
            Control(first.instance, "ASSIGN " + first.instance + " " + std::to_string(first.ticket) + " " +
                                        second.instance + " " + std::to_string(second.ticket));
        }
    }
}

} // namespace bfs
