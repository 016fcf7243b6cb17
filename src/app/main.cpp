/*
 * Runs the windowed program, handing run_corvane's exit code to end_now_if_pages_are_read.
 */
#include "app/startup.h"
#include "convert/builtin_converters.h"

int main(int argc, char **argv) { return end_now_if_pages_are_read(run_corvane(argc, argv)); }
