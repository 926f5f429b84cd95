#include "ctl/CtlCommands.h"

#include <iostream>

// velmaru-ctl: steers the running program's internal player from a shell.
int main(int argc, char** argv) {
    return velmaru::ctl::runCtl(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)),
                                std::cout, std::cerr);
}
