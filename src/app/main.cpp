/*
 * Runs Kiv without a started hook and returns its exit status.
 */
#include "app/KivProgram.h"

int main(int argc, char* argv[]) {
    return runKiv(argc, argv);
}
