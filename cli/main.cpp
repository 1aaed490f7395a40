/*
 * Hands the arguments to the command runner and returns its exit status.
 */
#include "cli/clirunner.h"

int main(int argc, char **argv)
{
    return runCliMain(argc, argv);
}
