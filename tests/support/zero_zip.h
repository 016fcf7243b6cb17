#pragma once
// A ZIP archive (Zip64) whose one entry is a given number of zero bytes, and a gzip file of
// zeros: "bombs", written in a moment from a stream of zeros. The deflate stream of one mebibyte of zeros, flushed so
// that it stands alone, is repeated; the CRC is combined the same way.
#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace test_support {

namespace zero_zip_detail {

inline void put16(QByteArray &out, uint16_t value) {
  out.append(char(value & 0xFF)).append(char(value >> 8));
}
inline void put32(QByteArray &out, uint32_t value) {
  put16(out, uint16_t(value & 0xFFFF));
  put16(out, uint16_t(value >> 16));
}
inline void put64(QByteArray &out, uint64_t value) {
  put32(out, uint32_t(value & 0xFFFFFFFFu));
  put32(out, uint32_t(value >> 32));
}

// Raw deflate of `count` zero bytes after a full flush: the same bytes wherever it stands.
inline QByteArray deflated_zeros(size_t count, int flush) {
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  QByteArray zeros(qsizetype(count), '\0'), out(qsizetype(count / 100 + 1024), '\0'), piece;
  for (int round = 0; round < 2; ++round) {  // the second round is the steady one
    stream.next_in = reinterpret_cast<Bytef *>(zeros.data());
    stream.avail_in = uInt(zeros.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, flush);
    piece = out.left(out.size() - qsizetype(stream.avail_out));
  }
  deflateEnd(&stream);
  return piece;
}

// The fields a local and a central header share, from "version needed" to "extra length".
inline void put_entry_fields(QByteArray &out, uLong crc, qsizetype name_size) {
  put16(out, 45);           // version needed: Zip64
  put16(out, 0);            // flags
  put16(out, 8);            // deflated
  put16(out, 0);            // time
  put16(out, 0x21);         // date: 1980-01-01
  put32(out, uint32_t(crc));
  put32(out, 0xFFFFFFFFu);  // sizes: in the Zip64 field
  put32(out, 0xFFFFFFFFu);
  put16(out, uint16_t(name_size));
  put16(out, 20);  // the Zip64 field's length
}

inline void put_zip64_sizes(QByteArray &out, uint64_t size, uint64_t compressed) {
  put16(out, 0x0001);
  put16(out, 16);
  put64(out, size);
  put64(out, compressed);
}

}  // namespace zero_zip_detail

// size must be a whole number of mebibytes.
inline bool write_zero_zip(const QString &path, const QByteArray &entry_name, uint64_t size) {
  using namespace zero_zip_detail;
  constexpr size_t piece_size = 1 << 20;
  const QByteArray piece = deflated_zeros(piece_size, Z_FULL_FLUSH);
  const QByteArray zero_piece(piece_size, '\0');
  const uLong piece_crc = crc32(0, reinterpret_cast<const Bytef *>(zero_piece.constData()), piece_size);
  const uint64_t pieces = size / piece_size;
  const QByteArray ending("\x03\x00", 2);  // a final, empty fixed-code block
  const uint64_t compressed = pieces * uint64_t(piece.size()) + uint64_t(ending.size());
  uLong crc = 0;
  for (uint64_t i = 0; i < pieces; ++i) crc = crc32_combine64(crc, piece_crc, piece_size);

  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QByteArray local;
  put32(local, 0x04034b50);
  put_entry_fields(local, crc, entry_name.size());
  local += entry_name;
  put_zip64_sizes(local, size, compressed);
  bool ok = file.write(local) == local.size();
  for (uint64_t i = 0; ok && i < pieces; ++i) ok = file.write(piece) == piece.size();
  ok = ok && file.write(ending) == ending.size();

  const uint64_t central_at = uint64_t(local.size()) + compressed;
  QByteArray central;
  put32(central, 0x02014b50);
  put16(central, 0x0300 | 45);  // made on Unix
  put_entry_fields(central, crc, entry_name.size());
  put16(central, 0);  // comment
  put16(central, 0);  // disk
  put16(central, 0);  // internal attributes
  put32(central, 0100600u << 16);
  put32(central, 0);  // the local header's offset
  central += entry_name;
  put_zip64_sizes(central, size, compressed);

  const uint64_t end64_at = central_at + uint64_t(central.size());
  QByteArray end;
  put32(end, 0x06064b50);
  put64(end, 44);
  put16(end, 45);
  put16(end, 45);
  put32(end, 0);
  put32(end, 0);
  put64(end, 1);
  put64(end, 1);
  put64(end, uint64_t(central.size()));
  put64(end, central_at);
  put32(end, 0x07064b50);
  put32(end, 0);
  put64(end, end64_at);
  put32(end, 1);
  put32(end, 0x06054b50);
  put16(end, 0);
  put16(end, 0);
  put16(end, 0xFFFF);
  put16(end, 0xFFFF);
  put32(end, 0xFFFFFFFFu);
  put32(end, 0xFFFFFFFFu);
  put16(end, 0);
  ok = ok && file.write(central) == central.size() && file.write(end) == end.size();
  file.close();
  return ok && file.error() == QFileDevice::NoError;
}

// A gzip file of `size` zero bytes (a whole number of mebibytes), made the same way.
inline bool write_zero_gzip(const QString &path, uint64_t size) {
  using namespace zero_zip_detail;
  constexpr size_t piece_size = 1 << 20;
  const QByteArray piece = deflated_zeros(piece_size, Z_FULL_FLUSH);
  const QByteArray zero_piece(piece_size, '\0');
  const uLong piece_crc = crc32(0, reinterpret_cast<const Bytef *>(zero_piece.constData()), piece_size);
  uLong crc = 0;
  for (uint64_t i = 0; i < size / piece_size; ++i) crc = crc32_combine64(crc, piece_crc, piece_size);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  bool ok = file.write(QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03", 10)) == 10;
  for (uint64_t i = 0; ok && i < size / piece_size; ++i) ok = file.write(piece) == piece.size();
  QByteArray trailer("\x03\x00", 2);
  put32(trailer, uint32_t(crc));
  put32(trailer, uint32_t(size & 0xFFFFFFFFu));
  ok = ok && file.write(trailer) == trailer.size();
  file.close();
  return ok && file.error() == QFileDevice::NoError;
}

}  // namespace test_support
