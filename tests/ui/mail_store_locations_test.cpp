/*
 * Checks which mail stores are found on a machine and what becomes of their names. Each test makes
 * its own FakeSystem, lays out folders below it and sets what the system reports (Windows version,
 * local app data, home, spool file), then calls lookup functions that mostly take no arguments and
 * so depend on that faked state. The tests go from the plain folder listing and search up to the
 * single stores. The last step is their users: the client named on the button, the names offered
 * for adding, and the replacement of those names by folders in an input list.
 */
#include "fake_system.h"
#include "sources/linux_mail_stores.h"
#include "support/test_support.h"

#include <QFileInfo>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The Windows 8 lookup needs only the beginning of this name to match: a later test finds the
// store under another suffix and another letter case.
const QString package = "Microsoft.WindowsCommunicationsApps_8wekyb3d8bbwe";

// The path is relative to the FakeSystem's root, so the same string serves make_folder() and
// path(). It begins with "lad", so the store is found only once known_local_app_data points at
// that folder.
QString live_comm(const QString &package_name) {
  return "lad/Packages/" + package_name + "/LocalState/Indexed/LiveComm";
}

TEST(MailStoreListing, SubfolderNames) {
  FakeSystem sys;
  sys.make_folder("top/one");
  sys.make_folder("top/.hidden");
  // A plain file beside the folders, which must not turn up among the names.
  QFile file(sys.path("top/file.txt"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();

  auto names = list_subfolder_names(sys.path("top"));
  ASSERT_TRUE(names);
  // The order of a folder listing is not fixed, so it is sorted before the comparison.
  names->sort();
  EXPECT_EQ(*names, QStringList({".hidden", "one"}));
  EXPECT_TRUE(list_subfolder_names(sys.path("top") + QDir::separator()));  // one trailing separator is dropped

  // An empty path, a missing folder and a plain file each give no list at all, which callers can
  // tell from the empty list checked below.
  EXPECT_FALSE(list_subfolder_names(QString()));
  EXPECT_FALSE(list_subfolder_names(sys.path("missing")));
  EXPECT_FALSE(list_subfolder_names(sys.path("top/file.txt")));
  auto empty = list_subfolder_names(sys.path("top/one"));
  ASSERT_TRUE(empty);  // a folder without subfolders is a list, not a failure
  EXPECT_TRUE(empty->isEmpty());
}

TEST(MailStoreListing, StopsAfter1023Names) {
  FakeSystem sys;
  QDir many(sys.make_folder("many"));
  // Seven folders more than the limit, so a result of 1023 can only come from the cut-off.
  for (int i = 0; i < 1030; ++i) ASSERT_TRUE(many.mkdir(QString::number(i)));
  EXPECT_EQ(list_subfolder_names(sys.path("many"))->size(), 1023);
}

TEST(MailStoreSearch, FindsTheFolderHoldingMail) {
  FakeSystem sys;
  sys.make_folder("tree/account/inner/mail");  // any letter case
  sys.make_folder("tree/account/inner/Calendar");
  sys.make_folder("tree/other");
  // The result is the folder that holds the mail folder, not the mail folder itself, and it may
  // lie several levels below the start.
  EXPECT_EQ(find_folder_with_mail(sys.path("tree")), sys.path("tree/account/inner"));
  EXPECT_FALSE(find_folder_with_mail(sys.path("tree/other")));
  EXPECT_FALSE(find_folder_with_mail(sys.path("missing/folder")));
  EXPECT_FALSE(find_folder_with_mail("/tmp/x"));  // shorter than 10 characters
}

TEST(MailStoreSearch, FirstAccountInListingOrderWins) {
  FakeSystem sys;
  sys.make_folder("tree/first/Mail");
  sys.make_folder("tree/second/Mail");
  // Which of the two accounts comes first depends on the file system, so the expected one is taken
  // from the same listing instead of being written down as "first".
  const QString first_listed = list_subfolder_names(sys.path("tree"))->first();
  EXPECT_EQ(find_folder_with_mail(sys.path("tree")), sys.path("tree/" + first_listed));
}

TEST(MailStoreSearch, LinksBackUpTheTreeAreNotFollowed) {
  FakeSystem sys;
  sys.make_folder("loop/a");
  // With two links back to the top, a search that followed them would have twice as many paths to
  // visit on each further round (up1/a/up1, up1/a/up2 and so on). One link alone would not show
  // that growth.
  ASSERT_TRUE(QFile::link(sys.path("loop"), sys.path("loop/a/up1")));
  ASSERT_TRUE(QFile::link(sys.path("loop"), sys.path("loop/a/up2")));
  EXPECT_FALSE(find_folder_with_mail(sys.path("loop")));
}

TEST(MailStoreSearch, PathsBeyondTheClassicLengthAreNotSearched) {
  FakeSystem sys;
  // Each round adds 11 characters, and the loop ends once the full path has at least 280.
  QString deep = "long";
  while (sys.path(deep).size() < 280) deep += "/abcdefghij";
  // The Mail folder does exist, so only the length of its path keeps the search from reporting it.
  sys.make_folder(deep + "/Mail");
  EXPECT_FALSE(find_folder_with_mail(sys.path("long")));
}

TEST(Windows8Mail, FoundOnlyFromWindows8On) {
  FakeSystem sys;
  // The Windows 8 lookup reads this value, while Windows Live Mail and Windows Mail depend on the
  // one set with set_shell_local_app_data(). A test that wants all three must set both.
  sys.known_local_app_data = sys.make_folder("lad");
  sys.make_folder(live_comm(package) + "/acct/Mail");
  const QString expected = sys.path(live_comm(package) + "/acct");

  // 6.1 is Windows 7 and 6.3 is Windows 8.1. The store is on disk in both cases, so the version
  // alone decides.
  sys.report_version(6, 1);
  EXPECT_EQ(windows8_mail_folder(), QString());
  sys.report_version(6, 3);
  EXPECT_EQ(windows8_mail_folder(), expected);
  // The version still fits here. Without the local app data folder the answer is an empty string,
  // as for an old version.
  sys.known_local_app_data.clear();
  EXPECT_EQ(windows8_mail_folder(), QString());
}

TEST(Windows8Mail, PackagePrefixInAnyCaseAndNothingWithoutIt) {
  FakeSystem sys;
  sys.report_version(10, 0);
  sys.known_local_app_data = sys.make_folder("lad");
  // The layout below the package is the right one, so only the package name can rule it out.
  sys.make_folder("lad/Packages/SomethingElse/LocalState/Indexed/LiveComm/acct/Mail");
  EXPECT_EQ(windows8_mail_folder(), QString());
  // The other package stays in place, so the lookup has to pass over it to reach this one.
  sys.make_folder(live_comm("MICROSOFT.windowsCommunicationsApps_x") + "/acct/Mail");
  EXPECT_EQ(windows8_mail_folder(), sys.path(live_comm("MICROSOFT.windowsCommunicationsApps_x") + "/acct"));
}

TEST(MailStoreFolders, WindowsLiveMailAndWindowsMail) {
  FakeSystem sys;
  // Windows Live Mail's path is put together without a look at the disk, so an empty local app
  // data folder still gives a path that starts at the separator. Windows Mail's is checked first
  // and comes back empty.
  EXPECT_EQ(windows_live_mail_folder(), QDir::toNativeSeparators("/Microsoft/Windows Live Mail"));
  EXPECT_EQ(windows_mail_folder(), QString());

  const QString lad = sys.make_folder("lad");
  // Blanks and tabs around the shell's value are cut off before it is used.
  sys.set_shell_local_app_data("  " + lad + "\t");
  EXPECT_EQ(local_app_data_folder(), lad);
  EXPECT_EQ(windows_live_mail_folder(), lad + "/Microsoft/Windows Live Mail");
  sys.make_folder("lad/Microsoft/Windows Mail");
  EXPECT_EQ(windows_mail_folder(), QString());  // no Local Folders: not a store
  sys.make_folder("lad/Microsoft/Windows Mail/Local Folders");
  EXPECT_EQ(windows_mail_folder(), lad + "/Microsoft/Windows Mail");
}

TEST(MailStoreFolders, MacFoldersUnderHome) {
  FakeSystem sys;
  // Nothing here makes these folders: the paths are returned whether or not they exist.
  EXPECT_EQ(apple_mail_folder(), sys.home() + "/Library/Mail");
  EXPECT_EQ(outlook2011_folder(), sys.home() + "/Documents/Microsoft User Data/Office 2011 Identities");
}

// Two profiles, each with one identity that holds both message folders.
void make_outlook15_profiles(FakeSystem &sys) {
  // Both names end in ".office", one with a capital letter, so the ending has to match in any
  // letter case.
  for (const char *container : {"UBF8T346G9.Office", "other.office"}) {
    const QString profiles = QString("home/Library/Group Containers/%1/Outlook/Outlook 15 Profiles").arg(container);
    sys.make_folder(profiles + "/Main Profile/Data/Message Sources");
    sys.make_folder(profiles + "/Main Profile/Data/Messages");
  }
  // Two containers that must be left out although their inner folders fit: the first does not end
  // in ".Office", the second starts with a dot.
  sys.make_folder("home/Library/Group Containers/UBF8T346G9.Shared/Outlook/Outlook 15 Profiles");
  sys.make_folder("home/Library/Group Containers/.hidden.Office/Outlook/Outlook 15 Profiles");
}

TEST(Outlook15, ProfilesAndMessageFolders) {
  FakeSystem sys;
  EXPECT_FALSE(has_outlook15_profiles());
  make_outlook15_profiles(sys);

  QStringList profiles = outlook15_profiles();
  // Sorting puts "UBF8T346G9" before "other", as capital letters come first in a plain string
  // comparison.
  profiles.sort();
  const QString gc = sys.home() + "/Library/Group Containers/";
  EXPECT_EQ(profiles, QStringList({gc + "UBF8T346G9.Office/Outlook/Outlook 15 Profiles",
                                   gc + "other.office/Outlook/Outlook 15 Profiles"}));
  EXPECT_TRUE(has_outlook15_profiles());

  // outlook15_message_folders() also writes one line per folder to the error stream. It is
  // captured to check those lines and to keep them out of the test's output.
  testing::internal::CaptureStderr();
  const QStringList folders = outlook15_message_folders();
  const std::string told = testing::internal::GetCapturedStderr();
  // Two profiles with two folders each. Which container is listed first is not fixed, so the
  // checks look at the path endings and at the order inside a profile.
  ASSERT_EQ(folders.size(), 4);
  EXPECT_TRUE(folders[0].endsWith("/Main Profile/Data/Message Sources"));
  EXPECT_TRUE(folders[1].endsWith("/Main Profile/Data/Messages"));
  EXPECT_EQ(told, "[Data/Message Sources] = " + folders[0].toStdString() + "\n[Data/Messages] = " +
                      folders[1].toStdString() + "\n[Data/Message Sources] = " + folders[2].toStdString() +
                      "\n[Data/Messages] = " + folders[3].toStdString() + "\n");
}

TEST(InstalledMailClient, FirstFoundSetsTheButtonWidth) {
  FakeSystem sys;
  // The width is a global that installed_mail_client() sets while it looks for the name, so it has
  // to be read after the call.
  EXPECT_EQ(installed_mail_client(), QString());
  EXPECT_EQ(mail_button_width, 130);
  mail_button_width = 77;
  installed_mail_client();
  EXPECT_EQ(mail_button_width, 77);  // unchanged when none is found

  // From here stores are added in rising rank, and each new one takes over the name and the width:
  // Windows Mail, then Windows Live Mail, then Windows 8 Mail.
  sys.set_shell_local_app_data(sys.make_folder("lad"));
  sys.make_folder("lad/Microsoft/Windows Mail/Local Folders");
  EXPECT_EQ(installed_mail_client(), "Windows Mail");
  EXPECT_EQ(mail_button_width, 118);
  sys.make_folder("lad/Microsoft/Windows Live Mail");
  EXPECT_EQ(installed_mail_client(), "Windows Live Mail");
  EXPECT_EQ(mail_button_width, 146);
  sys.report_version(6, 2);
  sys.known_local_app_data = sys.path("lad");
  sys.make_folder(live_comm(package) + "/acct/Mail");
  EXPECT_EQ(installed_mail_client(), "Windows 8 Mail");
  EXPECT_EQ(mail_button_width, 130);
}

TEST(AddMail, NamesOfStoresThatExistInOrder) {
  FakeSystem sys;
  EXPECT_TRUE(mail_clients_to_add().isEmpty());
  sys.set_shell_local_app_data(sys.make_folder("lad"));
  sys.report_version(6, 3);
  sys.known_local_app_data = sys.path("lad");
  sys.make_folder(live_comm(package) + "/acct/Mail");
  sys.make_folder("lad/Microsoft/Windows Mail/Local Folders");
  sys.make_folder("lad/Microsoft/Windows Live Mail");
  // This order differs from the rank used for the button, where Windows 8 Mail comes first.
  EXPECT_EQ(mail_clients_to_add(), QStringList({"Windows Live Mail", "Windows Mail", "Windows 8 Mail"}));
}

TEST(StartReplacement, FirstEntryOfEachNameBecomesItsFolder) {
  FakeSystem sys;
  const QString lad = sys.make_folder("lad");
  sys.set_shell_local_app_data(lad);
  sys.make_folder("lad/Microsoft/Windows Mail");  // without Local Folders
  QStringList inputs = {"/data/a.txt",  "Windows Live Mail", "Windows Mail", "Apple Mail",
                        "Windows Live Mail", "Microsoft Outlook 2011 for Mac", "windows live mail",
                        "Windows 8 Mail"};
  // Names must match exactly and are replaced once: the second "Windows Live Mail" and the
  // lower-case one stay. A Windows name without a store becomes an empty entry, so the list keeps
  // its eight places.
  replace_mail_client_names(inputs);
  EXPECT_EQ(inputs, QStringList({"/data/a.txt", lad + "/Microsoft/Windows Live Mail", "", sys.home() + "/Library/Mail",
                                 "Windows Live Mail", outlook2011_folder(), "windows live mail", ""}));
}

TEST(StartReplacement, OutlookForMacFoldersGoAtTheEnd) {
  FakeSystem sys;
  QStringList without_profiles = {"Microsoft Outlook for Mac"};
  replace_mail_client_names(without_profiles);
  EXPECT_EQ(without_profiles, QStringList({"Microsoft Outlook for Mac"}));

  make_outlook15_profiles(sys);
  // The name itself stays in the list, and the two message folders of both profiles are added
  // behind the last entry: 2 + 4 = 6.
  QStringList inputs = {"Microsoft Outlook for Mac", "/data/b.txt"};
  testing::internal::CaptureStderr();
  replace_mail_client_names(inputs);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(inputs.size(), 6);
  EXPECT_EQ(inputs.mid(0, 2), QStringList({"Microsoft Outlook for Mac", "/data/b.txt"}));
  for (const QString &folder : inputs.mid(2)) EXPECT_TRUE(QFileInfo(folder).isDir()) << qPrintable(folder);
}

// The fake home made by make_linux_mail_fixtures.py, with its spool file.
void use_linux_fixture_home(FakeSystem &sys) {
  sys.known_home = test_support::fixture("linux_mail/home");
  sys.known_spool = test_support::fixture("linux_mail/spool/tester");
}

TEST(LinuxMailStores, EachClientsStoresUnderTheHome) {
  FakeSystem sys;
  use_linux_fixture_home(sys);
  const QString home = sys.known_home;
  const QString tb = home + "/.thunderbird/k3x9.default-release";
  const QString old = home + "/elsewhere/old.profile";
  const QString snap = home + "/snap/thunderbird/common/.thunderbird/s1.default";
  // Profiles in the order of their homes and of profiles.ini; the unlisted profile is not one.
  EXPECT_EQ(thunderbird_profiles(), QStringList({old, tb, snap}));
  EXPECT_EQ(thunderbird_stores(), QStringList({old + "/Mail", old + "/ImapMail", tb + "/Mail", tb + "/ImapMail",
                                               snap + "/Mail", snap + "/ImapMail"}));
  // Evolution has two places, the local folders under .local/share and a second store under
  // .cache, and each counts as a store of its own.
  EXPECT_EQ(evolution_stores(), QStringList({home + "/.local/share/evolution/mail/local", home + "/.cache/evolution/mail"}));
  EXPECT_EQ(kmail_stores(), QStringList({home + "/.local/share/local-mail"}));
  // ~/mail is there but empty: it holds no mail.
  EXPECT_EQ(local_mail_stores(), QStringList({home + "/Mail", home + "/Maildir", home + "/mbox", sys.known_spool}));
  EXPECT_EQ(mail_clients_to_add(), QStringList({"Mozilla Thunderbird", "Evolution", "KMail", "Local mail"}));
}

TEST(LinuxMailStores, NothingInAnEmptyHome) {
  FakeSystem sys;
  // Each client has a trace here that falls short of a store, so a check for bare existence would
  // wrongly report it.
  sys.make_folder("home/Maildir/cur");  // a Maildir without messages
  QFile empty(sys.home() + "/mbox");
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  sys.make_folder("home/.thunderbird/x.default/Mail");  // no profiles.ini
  EXPECT_TRUE(linux_mail_clients_found().isEmpty());
  EXPECT_TRUE(mail_clients_to_add().isEmpty());
  EXPECT_EQ(installed_mail_client(), QString());
  // Unlike the Windows names, which become empty entries, a Linux name without stores is taken out
  // of the list.
  QStringList inputs = {"Mozilla Thunderbird", "/data/a.txt", "Local mail"};
  replace_mail_client_names(inputs);
  EXPECT_EQ(inputs, QStringList({"/data/a.txt"}));
}

TEST(LinuxMailStores, FlatpakThunderbirdAndProfileListEdges) {
  FakeSystem sys;
  const QString tb = sys.make_folder("home/.var/app/org.mozilla.Thunderbird/.thunderbird");
  sys.make_folder("home/.var/app/org.mozilla.Thunderbird/.thunderbird/ab.default/ImapMail");
  const QString absolute = sys.make_folder("profiles/abs");
  sys.make_folder("profiles/abs/Mail");
  // One edge case per section: a Path outside any profile section, a folder that is missing, CRLF
  // line ends, a profile without a Path, and lower-case keys with blanks around the equals sign
  // and an absolute path. Only the third and the last name a usable profile.
  ASSERT_TRUE(test_support::write_file(
      tb + "/profiles.ini",
      "[General]\nPath=not-a-profile\n[Profile0]\nPath=missing.default\n[Profile1]\r\nIsRelative=1\r\n"
      "Path=ab.default\r\n[Profile2]\nName=no path\n[profile3]\nisrelative = 0\npath = " +
          absolute.toUtf8() + "\n"));
  EXPECT_EQ(thunderbird_profiles(), QStringList({tb + "/ab.default", absolute}));
  // Each profile has just one of the two store folders, and the absent one is not listed.
  EXPECT_EQ(thunderbird_stores(), QStringList({tb + "/ab.default/ImapMail", absolute + "/Mail"}));
}

TEST(LinuxMailStores, StartReplacesTheFirstEntryOfEachNameByItsStores) {
  FakeSystem sys;
  use_linux_fixture_home(sys);
  const QString home = sys.known_home;
  // Stores take the place of their name, so the five entries grow to nine: KMail gives one folder,
  // Evolution two and Local mail four, while the second "KMail" stays as text.
  QStringList inputs = {"/data/a.txt", "KMail", "Evolution", "KMail", "Local mail"};
  replace_mail_client_names(inputs);
  EXPECT_EQ(inputs, QStringList({"/data/a.txt", home + "/.local/share/local-mail",
                                 home + "/.local/share/evolution/mail/local", home + "/.cache/evolution/mail",
                                 "KMail", home + "/Mail", home + "/Maildir", home + "/mbox", sys.known_spool}));
  QStringList thunderbird = {"Mozilla Thunderbird"};
  replace_mail_client_names(thunderbird);
  EXPECT_EQ(thunderbird, thunderbird_stores());
}

TEST(LinuxMailStores, TheButtonNamesTheFirstLinuxClientWhenNoWindowsOneIsThere) {
  FakeSystem sys;
  use_linux_fixture_home(sys);
  EXPECT_EQ(installed_mail_client(), "Mozilla Thunderbird");
  EXPECT_EQ(mail_button_width, 160);
  // The Linux stores remain, so this shows that a Windows client goes first both on the button and
  // in the list of names.
  sys.set_shell_local_app_data(sys.make_folder("lad"));
  sys.make_folder("lad/Microsoft/Windows Live Mail");
  EXPECT_EQ(installed_mail_client(), "Windows Live Mail");
  EXPECT_EQ(mail_clients_to_add(),
            QStringList({"Windows Live Mail", "Mozilla Thunderbird", "Evolution", "KMail", "Local mail"}));
}

}  // namespace
