// Sends one request to the running application over its control socket and prints the answer:
//   vantrel_control_request ARG...
// For the end-to-end tests, which also ask for the application's own requests (--status).
#include "cli/ControlProtocol.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto reply = vantrel::cli::ControlProtocol::sendToRunningApp(args);
    if (!reply) {
        std::fputs("no application answers\n", stderr);
        return 1;
    }
    std::fputs(reply->out.c_str(), stdout);
    std::fputs(reply->err.c_str(), stderr);
    return reply->exitCode;
}
