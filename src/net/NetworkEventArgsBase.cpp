#include "net/NetworkEventArgsBase.h"

namespace bf {

NetworkEventArgsBase NetworkEventArgsBase::FromLine(std::string_view line) {
    NetworkEventArgsBase args;
    args.Assign(line);
    return args;
}

void NetworkEventArgsBase::Assign(std::string_view line) {
    const auto firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos) {
        Command.assign(line);
        argsString.assign(line);
        arguments.clear();
        return;
    }
    Command.assign(line.substr(0, firstSpace));
    const auto rest = line.substr(firstSpace + 1);
    argsString.assign(rest);

    // Fields are short: one pass over the bytes beats a search per field. Assigning into the
    // strings already there keeps their capacity from line to line.
    std::size_t count = 0;
    std::size_t fieldStart = 0;
    const auto take = [&](std::size_t end) {
        if (count == arguments.size()) {
            arguments.emplace_back();
        }
        // clear() and append() take the short path; assign() goes through the general replace.
        auto& field = arguments[count++];
        field.clear();
        field.append(rest.data() + fieldStart, end - fieldStart);
    };
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] == ' ') {
            take(i);
            fieldStart = i + 1;
        }
    }
    take(rest.size());
    arguments.resize(count);
}

} // namespace bf
