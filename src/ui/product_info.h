#pragma once
// The product's name and version as the user sees them.
inline constexpr const char *product_name = "Corvane";
inline constexpr const char *product_version = "16";
