/*
 * Hands the arguments to runPavora and returns its exit code.
 */
#include "startup.h"

int main(int argc, char** argv)
{
    return pavora::runPavora(argc, argv);
}
