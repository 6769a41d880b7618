// The small tree the navigation and search tests walk:
// a: a.b (leaf), a.c (a.c.d, a.c.e), a.f (leaf); g (leaf); h: h.i (leaf).
#pragma once

inline constexpr const char *agh_mib = R"(
a | node | RD
a.b | int | RD+WR | I | 1
a.c | node | RD
a.c.d | int | RD | I | 4
a.c.e | string | RD | A | e
a.f | string | RD | A | f
g | int | RD | I | 7
h | node | RD
h.i | uint | RD | IU | 9
)";
