#pragma once
// Where mail clients keep their messages, and how their display names become folders.
#include <QString>
#include <QStringList>

// Display names as they stand in the input list.
extern const char *const windows8_mail_name;        // "Windows 8 Mail"
extern const char *const windows_live_mail_name;    // "Windows Live Mail"
extern const char *const windows_mail_name;         // "Windows Mail"
extern const char *const apple_mail_name;           // "Apple Mail"
extern const char *const outlook2011_name;          // "Microsoft Outlook 2011 for Mac"
extern const char *const outlook15_name;            // "Microsoft Outlook for Mac"

extern int mail_button_width;

QString local_app_data_folder();
QString windows8_mail_folder();
QString windows_live_mail_folder();
QString windows_mail_folder();
QString apple_mail_folder();
QString outlook2011_folder();
QStringList outlook15_profiles();
bool has_outlook15_profiles();
QStringList outlook15_message_folders();
QString installed_mail_client();

// Start's replacement of mail-client display names in a copy of the input list.
void replace_mail_client_names(QStringList &inputs);
