// corvane-unrar FOLDER ARCHIVE: unpacks a RAR archive through libunarr into FOLDER (created for
// us alone when missing), for the RAR archives libarchive cannot read to their end. The caller
// bounds its time, memory and file sizes and cleans the folder afterwards.
// Exit status: 0 every entry unpacked, 1 damaged (the readable entries are there), 2 cut short,
// 3 not a RAR archive libunarr reads, 4 the folder could not be made ours, 64 wrong use.
#include <QFile>
#include <QString>

#include <cstdio>

#include "convert/rar_helper/unarr_unpack.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fputs("usage: corvane-unrar FOLDER ARCHIVE\n", stderr);
    return 64;
  }
  switch (unpack_rar_with_unarr(QFile::decodeName(argv[2]), QFile::decodeName(argv[1]), ExtractBounds{})) {
    case UnpackEnd::complete:
      return 0;
    case UnpackEnd::damaged:
      return 1;
    case UnpackEnd::cut:
      return 2;
    case UnpackEnd::not_this_kind:
      return 3;
    case UnpackEnd::no_folder:
      break;
  }
  return 4;
}
