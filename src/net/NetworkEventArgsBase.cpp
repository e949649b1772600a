#include "net/NetworkEventArgsBase.h"

namespace bf {

NetworkEventArgsBase NetworkEventArgsBase::FromLine(std::string_view line) {
    NetworkEventArgsBase args;
    const auto firstSpace = line.find(' ');
    if (firstSpace == std::string_view::npos) {
        args.Command = line;
        args.argsString = line;
        return args;
    }
    args.Command = line.substr(0, firstSpace);
    const auto rest = line.substr(firstSpace + 1);
    args.argsString = rest;
    std::size_t fieldStart = 0;
    for (;;) {
        const auto space = rest.find(' ', fieldStart);
        if (space == std::string_view::npos) {
            args.arguments.emplace_back(rest.substr(fieldStart));
            break;
        }
        args.arguments.emplace_back(rest.substr(fieldStart, space - fieldStart));
        fieldStart = space + 1;
    }
    return args;
}

} // namespace bf
