#pragma once
// Runs ripgrep (when installed) over a file with the address pattern and counts its output lines.
#include <string>

struct ripgrep_run {
    bool ran = false;
    double seconds = 0;
    size_t matches = 0;
};

// rg -o -i -a <pattern> <path>, started with an argument vector and timed from start to exit.
ripgrep_run run_ripgrep(const std::string &pattern, const std::string &path);
