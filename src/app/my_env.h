#pragma once
// The maker's services reached from the Help menu, and the end of a finished job thread.
// Nothing here goes out on its own: the two links are handed to the desktop.
#include <QObject>

class MyEnv : public QObject {
  Q_OBJECT
 public slots:
  // Opens the maker's web site in the desktop's browser.
  void website();
  // Opens a new message to the maker's support address in the desktop's mail program.
  void contactUs();
  // The About box: product name, version, what it does.
  void about();
  // Deletes the job thread that sent the signal (its finished signal); other senders are left alone.
  void slot_del_thread();
};

// The one instance, alive for the whole process.
extern MyEnv my_env;
