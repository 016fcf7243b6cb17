#pragma once
#include <QString>

// Name of the system the program was built for, as the title shows it.
QString platform_name();
// "Corvane 16 for Linux" (or for the platform at hand).
QString main_window_title();
