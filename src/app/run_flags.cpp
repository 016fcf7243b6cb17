/*
 * Defines the start-up globals, which stay off or null until run_corvane assigns them.
 */
#include "app/run_flags.h"

bool demo_mode = false;
bool dbg_mode = false;
MainWindow *main_window = nullptr;
