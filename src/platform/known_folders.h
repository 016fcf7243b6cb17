#pragma once
// Folders that the system names for the user (the Windows "known folders").
// Where the system names none (this build), the answer is empty; tests put their own in place.
#include <QString>
#include <functional>

// The local application-data folder, created by the system when missing; empty when there is none.
QString local_app_data_known_folder();

// Replaces the system's answer (for tests); an empty function restores it.
void set_local_app_data_known_folder(std::function<QString()> folder);
