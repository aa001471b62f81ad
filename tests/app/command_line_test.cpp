/*
 * Checks the status runCommand returns: 0 for a handled option, 2 for a known option given the
 * wrong number of paths, and -1 when no option is claimed, as with no arguments or an unknown one.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

TEST(CommandLine, KnownOptionsRunAndUnknownOnesAreNotClaimed) {
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
    } cases[] = {
        {"no arguments", {}, -1},
        {"version", {"--version"}, 0},
        {"help", {"--help"}, 0},
        {"unknown option", {"--frobnicate"}, -1},
        {"create without path", {"--create-catalogue"}, 2},
        {"inspect with two paths", {"--inspect", "a", "b"}, 2},
    };
    for (const Case& c : cases) EXPECT_EQ(app::runCommand(c.arguments), c.status) << c.name;
}
