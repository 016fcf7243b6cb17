/*
 * Starts rg with its standard output on a pipe, counts newlines as they arrive and then reaps the
 * child. The time includes process startup and the draining of the pipe. When the pipe or the
 * spawn fails, the result keeps its defaults, with ran false.
 */
#include "ripgrep_runner.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

extern char **environ;

ripgrep_run run_ripgrep(const std::string &pattern, const std::string &path) {
    ripgrep_run result;
    int output[2];
    if (pipe(output) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these in order: the write end must be duplicated before it is closed.
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addclose(&actions, output[1]);
    std::vector<std::string> args = {"rg", "-o", "-i", "-a", "-e", pattern, path};
    std::vector<char *> argv;
    // These pointers refer into args, which must stay unchanged until the spawn.
    for (auto &arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, "rg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent holds a write end, read() below would never see end of file.
    close(output[1]);
    if (spawned != 0) {
        close(output[0]);
        return result;
    }
    // Drained before waiting, because rg would block on a full pipe and never exit.
    std::vector<char> block(1 << 16);
    for (ssize_t got; (got = read(output[0], block.data(), block.size())) != 0;) {
        if (got < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (ssize_t i = 0; i < got; ++i) result.matches += block[i] == '\n';
    }
    close(output[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Exit 1 means no match; anything else but 0 is a failure.
    result.ran = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    return result;
}
