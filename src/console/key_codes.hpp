// The PC keyboard scan codes that the console's two-character key texts carry after code 0.
#pragma once

namespace divesim::scan_code {

inline constexpr int up_arrow = 72;
inline constexpr int left_arrow = 75;
inline constexpr int right_arrow = 77;
inline constexpr int down_arrow = 80;
inline constexpr int home = 71;
inline constexpr int page_up = 73;
inline constexpr int end = 79;
inline constexpr int page_down = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int f1 = 59;  // F1 to F10 run from 59 to 68
inline constexpr int f10 = 68;
inline constexpr int f11 = 133;  // F11 and F12 lie apart from the other ten
inline constexpr int f12 = 134;

}  // namespace divesim::scan_code
