#pragma once
// Tells the system that the process scales its own windows, before any window exists.
// Only Windows needs to be told; elsewhere this does nothing.
void declare_process_dpi_aware();
