// brinefleet-server: the account service and the game server of Brinefleet in one program.
#include "server/program/ServerProgram.h"

#include <iostream>

int main(int argc, char** argv) {
    bfs::ServerProgram program(std::cout, std::cerr);
    return program.Run(argc, argv);
}
