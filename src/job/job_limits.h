#pragma once
// Bounds of one extraction job, with the reason for each.

// Room reserved in the job's address set up front, so large jobs do not rehash repeatedly.
inline constexpr int job_set_reservation = 200000;

// Archives inside archives are unpacked down to this depth; deeper ones are left packed and
// reported, so a crafted archive cannot recurse without end.
inline constexpr int max_archive_depth = 16;
