// A named pipe or a device given as a source would block a reader forever: every
// converter refuses it at once, as it does a file it cannot open.
#include "convert/archive_unpack.h"
#include "convert/builtin_converters.h"
#include "convert/helper_tools.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(EndlessSources, PipesAndDevicesAreNotRead) {
  QTemporaryDir scratch;
  const QString pipe = scratch.filePath("pipe");
  ASSERT_EQ(mkfifo(pipe.toUtf8().constData(), 0600), 0);
  for (const QString &source : {pipe, QString("/dev/zero")}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(gunzip_file(source.toUtf8().constData(), scratch.filePath("gz").toUtf8().constData()), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bunzip2_file(source, scratch.filePath("bz")));
    for (ArchiveKind kind : {ArchiveKind::seven_zip, ArchiveKind::tar, ArchiveKind::cpio, ArchiveKind::iso9660,
                             ArchiveKind::cab, ArchiveKind::compressed_stream})
      EXPECT_EQ(unpack_archive(source, kind, scratch.filePath("7z"), {}), UnpackEnd::not_this_kind);
    EXPECT_FALSE(unrar_folder(source, scratch.filePath("rar")));
    EXPECT_TRUE(unzip_folder(source, scratch.filePath("zip")));
    EXPECT_TRUE(pdf_to_text(source, scratch.filePath("pdf.txt")));
    for (const char *output : {"gz", "bz", "7z", "rar", "pdf.txt"}) EXPECT_FALSE(QFileInfo::exists(scratch.filePath(output)));
    EXPECT_TRUE(QDir(scratch.filePath("zip")).isEmpty());
  }
}

}  // namespace
