#pragma once
// What a file is, told by its first bytes: for files whose name says nothing (no extension, or
// one no reader takes). Each test takes the head of the file and its length and is false when
// the head is too short to tell. A fixed table rather than libmagic: the dispatch asks one
// reader at a time whether a head is its kind, these few signatures are all it needs, and they
// cost no database load and no parser of their own on hostile input.
#include <cstddef>

// How many bytes of a file the tests may look at; all but the ISO 9660 one need far fewer.
inline constexpr size_t kContentHeadSize = 32774;

bool looks_like_zip(const unsigned char *head, size_t length);
bool looks_like_gzip(const unsigned char *head, size_t length);
bool looks_like_bzip2(const unsigned char *head, size_t length);
bool looks_like_xz(const unsigned char *head, size_t length);
bool looks_like_lzma(const unsigned char *head, size_t length);
bool looks_like_zstd(const unsigned char *head, size_t length);
bool looks_like_lzip(const unsigned char *head, size_t length);
bool looks_like_lz4(const unsigned char *head, size_t length);
// Any of xz, lzma, zstd, lzip and lz4.
bool looks_like_compressed_stream(const unsigned char *head, size_t length);
bool looks_like_7z(const unsigned char *head, size_t length);
bool looks_like_rar(const unsigned char *head, size_t length);
bool looks_like_tar(const unsigned char *head, size_t length);
bool looks_like_cpio(const unsigned char *head, size_t length);
bool looks_like_iso9660(const unsigned char *head, size_t length);
bool looks_like_cab(const unsigned char *head, size_t length);
bool looks_like_pdf(const unsigned char *head, size_t length);
// Microsoft's compound document (.doc, .xls, .ppt, .msg).
bool looks_like_compound_document(const unsigned char *head, size_t length);
// "From " then a line, and a mail header on the next line.
bool looks_like_mbox(const unsigned char *head, size_t length);
// A block of mail header fields, with one a mail message has and other "Name: value" text
// has not (Received, Return-Path, Message-ID, MIME-Version, From, ...).
bool looks_like_mail_headers(const unsigned char *head, size_t length);
