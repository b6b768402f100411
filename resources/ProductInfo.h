#pragma once

// The product's name and the two fixed texts of this build, shown in the debug log's header and
// in the About box.

inline constexpr const char* productName = "ZOTRA for OS/2";
// A digit, a point, a digit and a lower-case letter.
inline constexpr const char* versionText = "1.0a";
// Year, month's name and day of the month.
inline constexpr const char* releaseDate = "2026 December 21";
