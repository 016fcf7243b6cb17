#pragma once
// Process start-up: display settings, the application's identity and fonts, the two
// command-line switches, the paths named on the command line, the main window and the event loop.
#include <QString>
#include <QStringList>

struct StartSwitches {
  bool demo = false;
  bool dbg = false;
};

// Only the first argument after the program name counts, compared exactly ("-demo" or "-dbg").
StartSwitches read_start_switches(int argc, const char *const *argv);

// Every argument but a leading switch names a file or folder for the input list (a desktop
// launcher hands over the files dropped on it this way), made absolute against the current
// folder; empty arguments are skipped.
QStringList read_start_paths(int argc, const char *const *argv);

// Organisation name and domain: one fixed maker name, which decides where settings live.
inline constexpr const char *organisation_name = "Corvane";
inline constexpr const char *application_name = "corvane";
// The desktop entry's and the icon's name, so that a desktop matches the window to its launcher.
inline constexpr const char *desktop_application_id = "com.corvane.Corvane";

// The whole start-up; returns the event loop's exit code.
int run_corvane(int argc, char **argv);

// Steps that need the application object, split out so that they can be run on their own.
void set_application_identity();
void set_application_fonts();
void write_startup_report();
