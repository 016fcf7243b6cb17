#pragma once
// Start-up switches: set once before the window exists, only read afterwards.
class MainWindow;

extern bool demo_mode;
extern bool dbg_mode;
extern MainWindow *main_window;
